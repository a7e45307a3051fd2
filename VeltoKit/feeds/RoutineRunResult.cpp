/*
 * Carries one run's output from JSON and back under the same keys, so read accepts what toJson
 * writes.
 */
#include "VeltoKit/feeds/RoutineRunResult.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

RoutineRunResult RoutineRunResult::read(const platform::json::Obj& o) {
    // The values fill the fields by position, so this order must follow the struct's declaration;
    // two swapped texts would still compile.
    return RoutineRunResult{o.required<std::string>("runId"),     o.required<std::string>("routineId"),
                            o.required<std::string>("routine"),   o.required<std::string>("output"),
                            o.required<bool>("cut"),              o.optional<std::string>("chatId"),
                            o.optional<std::string>("messageId")};
}

platform::json::Ordered RoutineRunResult::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    out["runId"] = runId;
    out["routineId"] = routineId;
    out["routine"] = routine;
    out["output"] = output;
    out["cut"] = cut;
    // Without a value the key is left out, which read takes as none.
    platform::json::putOptional(out, "chatId", chatId);
    platform::json::putOptional(out, "messageId", messageId);
    return out;
}

}  // namespace velto::kit
