#pragma once
// The older skills library of hubs without the home library: each skill's place on every computer of
// every bot, the library's bots, and giving or taking a skill, answered computer by computer. Read
// strictly: one entry that doesn't read fails the whole reply.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"

namespace velto::kit {

class HubAPI;

// Where a skill stands on one computer of one bot; a text the hub adds later reads as unknown.
enum class SkillPlace { library, changed, old, own, unknown };
std::string_view rawValue(SkillPlace place);
SkillPlace skillPlace(std::string_view raw);

struct LibrarySkill {
    std::string name;
    std::string description;
    bool inLibrary = false;
    std::optional<std::string> hash;
    std::vector<std::string> wanted;
    std::map<std::string, std::map<std::string, SkillPlace>> on;  // bot id to computer to place
    std::vector<std::string> cannot;

    const std::string& id() const { return name; }
    bool has(std::string_view bot) const;
    bool onlyOwn(std::string_view bot) const;
    // False for no bots.
    bool onEvery(const std::vector<std::string>& bots) const;
    bool changedSomewhere() const;
    // "Changed on Attic and Studio", else "Newer version on its way", else none.
    std::optional<std::string> words(std::string_view bot) const;

    static LibrarySkill read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const LibrarySkill&) const = default;
};

struct LibraryBot {
    std::string id;
    std::string name;
    std::int64_t count = 0;

    static LibraryBot read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const LibraryBot&) const = default;
};

struct SkillsLibrary {
    enum class Filter { all, notEverywhere, changed };

    std::vector<LibrarySkill> skills;
    std::vector<LibraryBot> bots;

    // In the library's order; name or description holds the search.
    std::vector<LibrarySkill> top(Filter filter, std::string_view search) const;
    // The skills the bot has whose name holds the search, in the library's order.
    std::vector<LibrarySkill> column(std::string_view bot, std::string_view search) const;
    std::int64_t changedCount() const;

    static SkillsLibrary read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const SkillsLibrary&) const = default;
};

// "All", "Not on every bot", "Changed by hand"; made only from exactly those labels.
std::string_view rawValue(SkillsLibrary::Filter filter);
std::optional<SkillsLibrary::Filter> skillsLibraryFilter(std::string_view raw);

// One computer's answer to a give or a take.
struct SkillResult {
    std::string computer;
    std::string state;
    std::string detail;

    // Nothing; one result's detail alone; else "computer: detail" (the detail alone without a computer)
    // joined by single spaces.
    static std::string words(const std::vector<SkillResult>& results);
    // A state of exactly "failed" or "unknown".
    static bool anyFailed(const std::vector<SkillResult>& results);

    static SkillResult read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const SkillResult&) const = default;
};

// The input of "skill.give" and "skill.take".
struct SkillChange {
    std::string name;
    std::string bot;
    std::string clientId;

    platform::json::Ordered toJson() const;
};

// "skills.library" with an empty object.
asio::awaitable<platform::Result<SkillsLibrary, HubFailure>> skillsLibrary(HubAPI& api);
// "skill.give" and "skill.take", each with a new client id; a retry is a new request.
asio::awaitable<platform::Result<std::vector<SkillResult>, HubFailure>> giveSkill(HubAPI& api, std::string name,
                                                                                  std::string bot);
asio::awaitable<platform::Result<std::vector<SkillResult>, HubFailure>> takeSkill(HubAPI& api, std::string name,
                                                                                  std::string bot);

}  // namespace velto::kit
