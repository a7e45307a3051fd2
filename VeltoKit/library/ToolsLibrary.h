#pragma once
// The older tools library of hubs without the home library: the tool servers bots can use, their tools
// and levels, which bots want each server and where a bot runs its own copy; with giving, taking and
// setting a tool's level. Read strictly: one entry that doesn't read fails the whole reply.

#include <asio/awaitable.hpp>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/foundation/BotToolLevel.h"
#include "VeltoKit/library/SkillsLibrary.h"

namespace velto::kit {

class HubAPI;

// How a server stands for one bot on one computer: its own copy, on or off.
enum class ToolPlace { own, ownOff, unknown };
// "own", "own-off", "unknown".
std::string_view rawValue(ToolPlace place);
// Only the three raw values.
std::optional<ToolPlace> toolPlace(std::string_view raw);
// Exactly "own" or "own-off"; any other word (also "unknown") is unknown.
ToolPlace readToolPlace(std::string_view word);

struct LibraryTool {
    struct Own {
        std::string bot;
        BotToolLevel level = BotToolLevel::ask();

        static Own read(const platform::json::Obj& o);
        platform::json::Ordered toJson() const;
        bool operator==(const Own&) const = default;
    };

    std::string name;
    std::string title;
    std::string description;
    std::string risk;
    BotToolLevel level = BotToolLevel::ask();
    bool canAllow = true;
    std::vector<Own> bots;

    const std::string& id() const { return name; }
    std::vector<BotToolLevel> choices() const;
    // "b2: Off": the bots whose own level differs from the tool's; none when no bot's does.
    std::optional<std::string> exceptions() const;
    // The name without its server part.
    std::string shortName() const;

    static LibraryTool read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const LibraryTool&) const = default;
};

struct LibraryServer {
    std::string name;
    std::string description;
    bool inLibrary = false;
    std::vector<std::string> computers;
    std::vector<std::string> wanted;                               // bots that want it from the library
    std::map<std::string, std::map<std::string, ToolPlace>> on;  // bot id to computer to place
    std::vector<LibraryTool> tools;

    const std::string& id() const { return name; }
    // Wanted from the library.
    bool viaDoor(std::string_view bot) const;
    // Its own copy is on somewhere.
    bool ownOn(std::string_view bot) const;
    bool has(std::string_view bot) const { return viaDoor(bot) || ownOn(bot); }
    // Every listed bot wants it; false for no bots. Own copies don't count.
    bool onEvery(const std::vector<std::string>& bots) const;
    // The computers with the bot's own copy on, in code-point order.
    std::vector<std::string> ownComputers(std::string_view bot) const;
    // "Its own copy is on too", "Its own copy only", or none without an own copy on.
    std::optional<std::string> words(std::string_view bot) const;
    // "2 Allowed · 1 Off".
    std::string levelCounts() const;

    static LibraryServer read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const LibraryServer&) const = default;
};

struct ToolsLibrary {
    std::vector<LibraryServer> servers;
    std::vector<LibraryBot> bots;

    // Name, else description, holds the search; in the library's order.
    std::vector<LibraryServer> top(std::string_view search) const;
    // `top`, kept to the servers the bot has.
    std::vector<LibraryServer> column(std::string_view bot, std::string_view search) const;

    static ToolsLibrary read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const ToolsLibrary&) const = default;
};

// The input of "tool.give" and "tool.take".
struct ToolServerChange {
    std::string server;
    std::string bot;
    std::string clientId;

    platform::json::Ordered toJson() const;
};

// The input of "tool.set"; without a bot it sets the tool's level for every bot without one of its own.
struct ToolLevelChange {
    std::string tool;
    std::string level;  // a level's raw text
    std::optional<std::string> bot;
    std::string clientId;

    platform::json::Ordered toJson() const;
};

// "tools.library" with an empty object.
asio::awaitable<platform::Result<ToolsLibrary, HubFailure>> toolsLibrary(HubAPI& api);
// "tool.give" and "tool.take", each with a new client id; a retry is a new request.
asio::awaitable<platform::Result<std::vector<SkillResult>, HubFailure>> giveTool(HubAPI& api, std::string server,
                                                                                 std::string bot);
asio::awaitable<platform::Result<std::vector<SkillResult>, HubFailure>> takeTool(HubAPI& api, std::string server,
                                                                                 std::string bot);
// "tool.set"; gives the tool as the hub now has it.
asio::awaitable<platform::Result<LibraryTool, HubFailure>> setToolLevel(HubAPI& api, std::string tool,
                                                                        BotToolLevel level,
                                                                        std::optional<std::string> bot);

}  // namespace velto::kit
