#pragma once
// Who gets a skill or a connector of the home library: which bots (every bot but some, or a list) and in
// which projects (every project, or a list). Bot ids compare as exact text.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

struct Reach {
    // The wire keys; the two Booleans have none of their own.
    struct Keys {
        static constexpr std::string_view bots = "bots";
        static constexpr std::string_view projects = "projects";
        static constexpr std::string_view botsOff = "botsOff";
    };

    // One side on the wire: the text "all", or a list of texts. Missing or null reads as all; any other
    // single text as a list of that one text; another shape fails.
    struct Pick {
        bool all = true;
        std::vector<std::string> some;

        static Pick read(const platform::json::Val& v);
        bool operator==(const Pick&) const = default;
    };

    bool allBots = true;
    std::vector<std::string> bots;     // while allBots is false
    std::vector<std::string> botsOff;  // while allBots is true
    bool allProjects = true;
    std::vector<std::string> projects;  // while allProjects is false

    // Every bot not left out, or the bots listed.
    bool gives(std::string_view bot) const;
    // A new reach with the bot switched on or off; `among` is every bot id the caller knows. Only that
    // bot's `gives` changes (among the bots of `among` and of the lists).
    Reach setting(std::string_view bot, bool on, const std::vector<std::string>& among) const;
    // "Ann and Bob, 1 project": the bots by name (the id where none is known), then the projects' count.
    std::string words(const std::map<std::string, std::string>& botNames) const;

    static Reach read(const platform::json::Obj& o);
    // Always the three keys: "bots" and "projects" as "all" or a list, "botsOff" as a list.
    platform::json::Ordered toJson() const;
    bool operator==(const Reach&) const = default;
};

}  // namespace velto::kit

// Feeds allBots, bots, botsOff, allProjects and projects, in that order; a list by its count, then each id.
template <>
struct std::hash<velto::kit::Reach> {
    size_t operator()(const velto::kit::Reach& r) const noexcept;
};
