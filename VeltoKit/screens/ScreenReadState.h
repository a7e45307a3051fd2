#pragma once
// A screen's state and problem texts from the hub reader it shows.

#include <string>
#include <utility>
#include <vector>

#include "VeltoKit/hub/HubReader.h"
#include "VeltoKit/screens/ScreenSnapshot.h"

namespace velto::kit {

struct ScreenReading {
    ScreenState state = ScreenState::loading;
    std::vector<std::string> errors;
};

// Reads the reader's state, and its value where data shows, so a tracked build follows both. A missing
// value never counts as empty; `isEmpty` is asked only about a value that is there.
template <class T, class F>
ScreenReading screenState(const HubReader<T>& reader, F&& isEmpty) {
    const ReadState& read = reader.state();
    auto shown = [&] {
        const auto& value = reader.value();
        return value && isEmpty(*value) ? ScreenState::empty : ScreenState::ready;
    };
    std::vector<std::string> errors;
    if (read.problem()) errors.push_back(read.problem()->title);
    switch (read.kind()) {
    case ReadState::Kind::stale:
    case ReadState::Kind::ready: return {shown(), std::move(errors)};
    case ReadState::Kind::reconnecting:
    case ReadState::Kind::loading: return {ScreenState::loading, std::move(errors)};
    case ReadState::Kind::error: return {ScreenState::error, std::move(errors)};
    }
    return {ScreenState::loading, {}};
}

}  // namespace velto::kit
