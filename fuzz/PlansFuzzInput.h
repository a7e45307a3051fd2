#pragma once
// How a fuzz input drives the readers of the plan items that wait for the user and of an item's work
// log, shared by the records fuzz target and the test that replays the inputs kept for it: the bytes are
// read as both, and what reads keeps its promises.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/foundation/Json.h"
#include "VeltoKit/foundation/NumberText.h"
#include "VeltoKit/projects/plans/PlanAttention.h"
#include "VeltoKit/projects/plans/PlanWorkLog.h"
#include "VeltoKit/projects/plans/WorkerChip.h"

namespace velto::fuzz {

// The first broken promise, or empty.
inline std::string runPlansInput(const std::uint8_t* data, std::size_t size) {
    namespace json = platform::json;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (auto attention = json::decode<kit::PlanAttention>(bytes)) {
        auto again = json::decode<kit::PlanAttention>(bytes);
        if (!again || !(*again == *attention)) return "the same bytes read as other items that need the user";
        for (const auto& group : attention->projects) {
            for (const auto& item : group.items) {
                if (item.id() != item.item.id) return "an item that needs the user under another id";
                // A chip is a pure word of the item: dropped items never have one.
                if (item.item.state.kind() == kit::PlanState::Case::dropped && kit::workerChip(item.item, true, true))
                    return "a dropped item with a chip";
            }
        }
    }

    if (auto log = json::decode<kit::PlanWorkLog>(bytes)) {
        auto again = json::decode<kit::PlanWorkLog>(bytes);
        if (!again || !(*again == *log)) return "the same bytes read as another work log";
        for (const auto& entry : log->entries) {
            if (entry.id() != kit::secondsText(entry.at) + " " + entry.worker + " " + entry.text)
                return "a work entry's identity isn't its time, worker and text";
            if (!(kit::PlanWorkEntry::Kind::fromRaw(entry.kind.rawValue()) == entry.kind))
                return "a work entry's kind doesn't read back";
        }
        if (log->worker && log->worker->lastSeen(platform::Date{}).empty()) return "a worker without words";
    }
    return {};
}

}  // namespace velto::fuzz
