#pragma once
// The six templates a new bot can start from: five bots with a ready role and a blank one.

#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

struct BotStarter {
    std::string id;
    std::string name;          // shown, and the name a new bot gets
    std::string does;          // one line on what such a bot does
    std::string symbol;        // a system symbol name, for the look
    std::string color;         // a colour name, for the look
    std::string approval;      // a BotApproval raw value
    std::string instructions;  // "{{name}}" stands for the bot's name

    // Exactly the id "blank".
    bool isBlank() const;
    // The instructions with every "{{name}}" replaced by the starter's name.
    std::string filledInstructions() const;

    // All seven keys required.
    static BotStarter read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const BotStarter&) const = default;
};

struct BotStarters {
    static constexpr std::string_view blank = "blank";
    // Researcher, writer, coder, inbox helper, planner, blank; made once, shared.
    static const std::vector<BotStarter>& all();
};

}  // namespace velto::kit
