#pragma once
// A bot the user made, as the hub gives it back.

#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/Bot.h"

namespace velto::kit {

struct MadeBot {
    std::string id;  // the raw value of its BotID
    std::string name;
    std::string provider;  // the provider bot it runs on
    std::optional<BotLook> look;
    std::string model;  // empty: the provider's default
    std::string effort;
    std::string instructions;
    std::string approval;  // a BotApproval raw value
    std::vector<std::string> places;  // kept and sent back unchanged
    bool draft = false;

    // A "look" that doesn't read is none; a missing or unreadable "draft" is false.
    static MadeBot read(const platform::json::Obj& o);
    // Every field; "look" only when there is one.
    platform::json::Ordered toJson() const;
    bool operator==(const MadeBot&) const = default;
};

}  // namespace velto::kit
