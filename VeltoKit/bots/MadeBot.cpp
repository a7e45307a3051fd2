/*
 * Reads a made bot from JSON and writes it back under the same keys, so a bot that was read can be
 * sent again.
 */
#include "VeltoKit/bots/MadeBot.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

MadeBot MadeBot::read(const platform::json::Obj& o) {
    // Filled by position: the order must follow the struct's fields, and two swapped strings would
    // still compile.
    return MadeBot{o.required<std::string>("id"),
                   o.required<std::string>("name"),
                   o.required<std::string>("provider"),
                   o.lenient<BotLook>("look"),
                   o.required<std::string>("model"),
                   o.required<std::string>("effort"),
                   o.required<std::string>("instructions"),
                   o.required<std::string>("approval"),
                   o.required<std::vector<std::string>>("places"),
                   o.lenient<bool>("draft", false)};
}

platform::json::Ordered MadeBot::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    out["id"] = id;
    out["name"] = name;
    out["provider"] = provider;
    // Left out rather than written as null; read takes a missing look as none.
    if (look) out["look"] = look->toJson();
    out["model"] = model;
    out["effort"] = effort;
    out["instructions"] = instructions;
    out["approval"] = approval;
    out["places"] = places;
    out["draft"] = draft;
    return out;
}

}  // namespace velto::kit
