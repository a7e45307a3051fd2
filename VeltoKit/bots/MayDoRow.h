#pragma once
// One tool as one bot sees it, as a switch: on is allow, off is the row's off level; tools that can't be
// switched say why.

#include <optional>
#include <string>

#include "VeltoKit/bots/BotTool.h"

namespace velto::kit {

struct MayDoRow {
    BotTool tool;
    BotToolLevel level;  // this bot's level for the tool

    const std::string& id() const { return tool.action; }
    const std::string& title() const { return tool.title; }

    bool isOn() const { return level == BotToolLevel::allow(); }
    // The level that turning the switch off picks.
    BotToolLevel offLevel() const { return tool.canAsk ? BotToolLevel::ask() : BotToolLevel::off(); }
    // Off for this bot and for every bot.
    bool offEverywhere() const { return level == BotToolLevel::off() && tool.level == BotToolLevel::off(); }
    bool hasSwitch() const;
    // Why there is no switch; none exactly when there is one.
    std::optional<std::string> noSwitchWords() const;
    // The line under the row's title.
    std::string detail() const;

    bool operator==(const MayDoRow&) const = default;
};

}  // namespace velto::kit
