#pragma once
// One action the hub carried out, or is carrying out, on one of the user's computers, and its state.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/devices/PowerAction.h"
#include "VeltoKit/foundation/StatusWord.h"

namespace velto::kit {

enum class ControlState { waiting, running, done, failed, missed, unknown };

constexpr std::string_view rawValue(ControlState s) {
    switch (s) {
    case ControlState::waiting: return "waiting";
    case ControlState::running: return "running";
    case ControlState::done: return "done";
    case ControlState::failed: return "failed";
    case ControlState::missed: return "missed";
    case ControlState::unknown: return "unknown";
    }
    return "unknown";
}

// Exact match of the six words, else none.
constexpr std::optional<ControlState> controlStateFromRaw(std::string_view text) {
    for (auto s : {ControlState::waiting, ControlState::running, ControlState::done, ControlState::failed,
                   ControlState::missed, ControlState::unknown})
        if (rawValue(s) == text) return s;
    return std::nullopt;
}

// How a screen sums up an action.
struct ControlOutcome {
    StatusWord status = StatusWord::unknown;
    std::string words;
    bool operator==(const ControlOutcome&) const = default;
};

struct ControlAction {
    std::string id;
    std::optional<platform::Date> at;
    std::string machine;
    std::string action;  // a job action's word or a power action's id
    std::string target;  // the job's label, or the app opened
    ControlState state = ControlState::unknown;
    std::string detail;
    std::optional<platform::Date> finishedAt;

    // Waiting or running.
    bool isOpen() const { return state == ControlState::waiting || state == ControlState::running; }
    // The power action whose id is `action`, none for any other action.
    std::optional<PowerAction> power() const { return powerActionFromRaw(action); }
    ControlOutcome outcome() const;

    // Only `id` is required; every other field falls back on its own.
    static ControlAction read(const platform::json::Obj& o);
    bool operator==(const ControlAction&) const = default;
};

}  // namespace velto::kit

namespace velto::platform::json {
// Any text: one of the six words, else unknown; a value that isn't text fails.
template <>
struct Decode<kit::ControlState> {
    static kit::ControlState read(const Val& v);
};
}  // namespace velto::platform::json
