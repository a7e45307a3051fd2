#pragma once
// The home library's skills as the hub sends them: every skill with who gets it, and each bot's shelf of
// library skills and skills of its own. Records only here; their reading comes with the library's calls.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/Date.h"
#include "VeltoKit/library/Reach.h"

namespace velto::kit {

struct SkillVersion {
    std::int64_t version = 0;
    std::optional<platform::Date> at;
    std::string note;
    std::string by;
    std::string hash;
    std::optional<std::int64_t> bytes;
    std::string source;

    bool operator==(const SkillVersion&) const = default;
};

struct HomeSkill {
    std::string id;
    std::string name;
    std::string description;
    bool builtIn = false;
    std::int64_t version = 1;
    std::vector<SkillVersion> versions;
    Reach reach;
    std::vector<std::string> files;
    std::string hash;
    std::string source;
    std::vector<std::string> ownCopy;  // ids of the bots that use their own copy

    // The name made plain, else "Unnamed skill".
    std::string title() const;
    bool operator==(const HomeSkill&) const = default;
};

// A skill a bot keeps of its own on one computer, outside the library.
struct OwnSkill {
    std::string name;
    std::string description;
    std::string computer;

    std::string id() const { return computer + "/" + name; }
    std::string title() const;
    bool operator==(const OwnSkill&) const = default;
};

struct BotShelf {
    std::string id;  // the bot
    std::string name;
    std::vector<std::string> fromVelto;  // ids of the library skills the bot gets
    std::vector<std::string> alsoInApp;
    std::vector<OwnSkill> own;
    bool canAddToApp = true;

    bool operator==(const BotShelf&) const = default;
};

struct HomeSkills {
    std::vector<HomeSkill> skills;
    std::vector<BotShelf> bots;

    bool operator==(const HomeSkills&) const = default;
};

}  // namespace velto::kit
