#pragma once
// One hub tool that bots can use, with its level for every bot and the bots' own levels, and the titled
// section it shows under.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/BotToolLevel.h"

namespace velto::kit {

enum class BotToolGroup { chats, plans, tasks, asking, computers, notes, other };

// In the order of the sections.
const std::vector<BotToolGroup>& allBotToolGroups();
// "chats", "plans", ...; also its id.
std::string_view rawValue(BotToolGroup group);
std::string_view title(BotToolGroup group);
// A system symbol name shown beside the title.
std::string_view symbol(BotToolGroup group);
// Exactly the seven raw values.
std::optional<BotToolGroup> botToolGroup(std::string_view raw);
// By the first word of a dotted action, compared exactly; any other word is `other`.
BotToolGroup botToolGroupOf(std::string_view action);

struct BotTool {
    struct Own {
        std::string bot;  // the bot's name as the hub gives it
        BotToolLevel level = BotToolLevel::ask();

        static Own read(const platform::json::Obj& o);
        bool operator==(const Own&) const = default;
    };

    std::string action;  // a dotted hub action; also its id
    std::string title;
    std::string risk = "risky";
    BotToolLevel level = BotToolLevel::unknown("");  // for every bot
    BotToolLevel starts = BotToolLevel::unknown("");
    bool canAllow = false;
    bool canAsk = true;
    std::vector<Own> bots;

    const std::string& id() const { return action; }
    // allow when it may be allowed, ask when it may ask, off always.
    std::vector<BotToolLevel> choices() const;
    // Off for every bot wins; else the bot's own entry (whole names compared ignoring case); else the level.
    BotToolLevel levelFor(std::string_view bot) const;
    // Why some levels can't be picked and which bots are set on their own; none when nothing to say.
    std::optional<std::string> note() const;

    // Everything but "action" falls back to its default on a missing or unreadable value.
    static BotTool read(const platform::json::Obj& o);
    bool operator==(const BotTool&) const = default;
};

// Whole names equal when case-folded.
bool sameBotName(std::string_view a, std::string_view b);

}  // namespace velto::kit
