#pragma once
// The hub's word on a test it has just started on one computer.

#include <string>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

struct BotTestRan {
    std::string computer;
    std::string state;
    std::string detail;

    // All three are needed.
    static BotTestRan read(const platform::json::Obj& o) {
        return BotTestRan{o.required<std::string>("computer"), o.required<std::string>("state"),
                          o.required<std::string>("detail")};
    }
    platform::json::Ordered json() const {
        return platform::json::Ordered{{"computer", computer}, {"state", state}, {"detail", detail}};
    }
    bool isDone() const { return state == "done"; }
    bool operator==(const BotTestRan&) const = default;
};

}  // namespace velto::kit
