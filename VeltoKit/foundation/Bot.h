#pragma once
// The hub's bots as the hub lists them.

#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/BotID.h"

namespace velto::kit {

struct BotLook {
    std::string symbol;
    std::string color;

    static BotLook read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const BotLook&) const = default;
};

struct ControlChoice {
    std::string value;
    std::string name;

    const std::string& id() const { return value; }
    static ControlChoice read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const ControlChoice&) const = default;
};

struct BotControl {
    std::string id;
    std::string name;
    std::string category;
    std::string value;  // the value in force
    std::vector<ControlChoice> choices;
    std::optional<std::string> usual;

    // The choice that really applies for a wanted value: the wanted, usual or current value that is
    // among the choices, else the first choice; none without choices.
    std::optional<std::string> real(const std::string& wanted) const;

    static BotControl read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const BotControl&) const = default;
};

struct BotCommand {
    std::string name;
    std::string description;

    const std::string& id() const { return name; }
    static BotCommand read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const BotCommand&) const = default;
};

struct Bot {
    BotID id;
    std::string name;
    std::optional<BotLook> look;
    std::string machine;
    bool sleeps = false;
    bool online = false;
    std::optional<bool> available;  // written as null when none
    std::optional<std::string> why;
    std::vector<BotControl> controls;
    std::vector<BotCommand> commands;
    std::vector<std::string> computers;
    bool made = false;
    std::optional<std::string> provider;
    bool draft = false;  // written only when true

    Bot with(std::optional<BotLook> newLook) const {
        Bot copy = *this;
        copy.look = std::move(newLook);
        return copy;
    }

    static Bot read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const Bot&) const = default;
};

}  // namespace velto::kit
