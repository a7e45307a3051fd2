#pragma once
// The hub's tools with their permission levels: the reply of "tool.level.list", its sections, summary and
// the rows of what one bot may do.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/bots/BotTool.h"
#include "VeltoKit/bots/MayDoRow.h"

namespace velto::kit {

struct BotTools {
    struct Section {
        BotToolGroup group;  // also its id
        std::vector<BotTool> tools;
        bool operator==(const Section&) const = default;
    };
    struct Count {
        int on = 0;
        int of = 0;
        bool operator==(const Count&) const = default;
    };

    std::vector<BotTool> tools;  // in the hub's order

    // A section per group that has tools, in the groups' order, tools in list order.
    std::vector<Section> groups() const;
    // "N ask first, M off", or "All allowed".
    std::string summary() const;

    // Every tool as a row of the bot, the rows with a switch first.
    std::vector<MayDoRow> mayDo(std::string_view bot) const;
    // Switchable rows on, out of how many; none without a switchable row.
    std::optional<Count> mayDoCount(std::string_view bot) const;
    // "Asks first for everything" or "Can do without asking: 2 of 5 things".
    std::optional<std::string> canDoWithoutAskingLine(std::string_view bot) const;

    // Tools that don't read are dropped; a "tools" that isn't a list gives none. Fails only when the reply
    // isn't an object.
    static BotTools read(const platform::json::Obj& o);
    bool operator==(const BotTools&) const = default;
};

}  // namespace velto::kit
