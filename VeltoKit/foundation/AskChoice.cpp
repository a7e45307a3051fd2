/*
 * Reads and writes one offered choice as a JSON object with three text keys.
 */
#include "VeltoKit/foundation/AskChoice.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

// All three keys are required, so a choice lacking one fails instead of coming back half filled.
AskChoice AskChoice::read(const platform::json::Obj& o) {
    return AskChoice{o.required<std::string>("optionId"), o.required<std::string>("name"),
                     o.required<std::string>("kind")};
}

platform::json::Ordered AskChoice::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    out["optionId"] = optionId;
    out["name"] = name;
    out["kind"] = kind;
    return out;
}

}  // namespace velto::kit
