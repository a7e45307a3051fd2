#pragma once
// The reply of "routine.result": the output of one run of a routine.

#include <optional>
#include <string>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

struct RoutineRunResult {
    std::string runId;
    std::string routineId;
    std::string routine;
    std::string output;
    bool cut = false;  // the hub cut the output short
    // The run's chat message, when there is one.
    std::optional<std::string> chatId;
    std::optional<std::string> messageId;

    // Read strictly: a missing required key or a wrong type fails.
    static RoutineRunResult read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const RoutineRunResult&) const = default;
};

}  // namespace velto::kit
