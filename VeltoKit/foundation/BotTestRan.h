#pragma once
// The hub's word on a test it has just started on one computer; the bots' test report and the provider
// list both carry it.

#include <string>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

struct BotTestRan {
    std::string computer;
    std::string state;
    std::string detail;

    bool isDone() const { return state == "done"; }

    // All three are needed.
    static BotTestRan read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const BotTestRan&) const = default;
};

}  // namespace velto::kit
