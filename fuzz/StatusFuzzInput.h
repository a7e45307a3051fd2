#pragma once
// How a fuzz input drives the status snapshot's reader, shared by the records fuzz target and the test
// that replays the inputs kept for it: the bytes are read as a snapshot, and what reads is grouped,
// linked and named as screens do.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "VeltoKit/status/CheckLinks.h"
#include "VeltoKit/status/CheckMap.h"
#include "VeltoKit/status/Status.h"

namespace velto::fuzz {

// The first broken promise, or empty.
inline std::string runStatusInput(const std::uint8_t* data, std::size_t size) {
    namespace status = kit::status;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto snapshot = status::Status::decoded(bytes);
    if (!snapshot) return {};
    auto again = status::Status::decoded(bytes);
    if (!again || !(*again == *snapshot)) return "the same bytes read as another snapshot";

    for (const auto& change : snapshot->changes)
        if (!change.id().starts_with(change.name + " ")) return "a change's identity doesn't start with its name";
    for (auto grouping : status::allMapGroupings) {
        std::size_t rows = 0;
        for (const auto& group : status::mapGroups(grouping, snapshot->checks, snapshot->machines)) {
            if (group.rows.empty()) return "an empty group of checks";
            rows += group.rows.size();
        }
        if (rows != snapshot->checks.size()) return "grouping lost or doubled checks";
    }
    const status::CheckLinks links(snapshot->checks);
    for (const auto& check : snapshot->checks)
        for (const auto& stopping : links.stopsWith(check.name))
            if (stopping.name == check.name) return "a check stops with itself";
    if (status::standingAlone(snapshot->checks) > static_cast<int>(snapshot->checks.size()))
        return "more checks alone than there are";
    return {};
}

}  // namespace velto::fuzz
