/*
 * Reads and writes a started test's computer, state and detail as three plain texts under the same
 * keys both ways.
 */
#include "VeltoKit/foundation/BotTestRan.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

BotTestRan BotTestRan::read(const platform::json::Obj& o) {
    // In declaration order; swapped strings would still compile.
    return BotTestRan{o.required<std::string>("computer"), o.required<std::string>("state"),
                      o.required<std::string>("detail")};
}

platform::json::Ordered BotTestRan::toJson() const {
    return platform::json::Ordered{{"computer", computer}, {"state", state}, {"detail", detail}};
}

}  // namespace velto::kit
