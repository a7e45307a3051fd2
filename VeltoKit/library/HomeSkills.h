#pragma once
// The home library's skills as the hub sends them: every skill with who gets it, and each bot's shelf of
// library skills and skills of its own; with the searches and orders a skills screen shows them in.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/library/Reach.h"

namespace velto::kit {

// A text gives that text; an object whose values are all texts gives its "kind"; anything else the empty
// text. Never fails.
std::string skillSource(const platform::json::Obj& o, std::string_view key);

struct SkillVersion {
    std::int64_t version = 0;
    std::optional<platform::Date> at;
    std::string note;
    std::string by;
    std::string hash;
    std::optional<std::int64_t> bytes;
    std::string source;

    std::int64_t id() const { return version; }
    static SkillVersion read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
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

    bool usesOwnCopy(std::string_view bot) const;
    // The name made plain, else "Unnamed skill".
    std::string title() const;
    static HomeSkill read(const platform::json::Obj& o);
    // "source" always as plain text.
    platform::json::Ordered toJson() const;
    bool operator==(const HomeSkill&) const = default;
};

// The text of one skill with its files; the skill's own "SKILL.md" is its body, never one of its files.
struct SkillBody {
    struct File {
        std::string path;
        std::optional<std::string> text;
        std::optional<std::string> data;

        const std::string& id() const { return path; }
        static File read(const platform::json::Obj& o);
        platform::json::Ordered toJson() const;
        bool operator==(const File&) const = default;
    };

    std::string body;
    std::vector<File> files;  // "fileList" on the wire

    static SkillBody read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const SkillBody&) const = default;
};

// A skill a bot keeps of its own on one computer, outside the library.
struct OwnSkill {
    std::string name;
    std::string description;
    std::string computer;

    std::string id() const { return computer + "/" + name; }
    std::string title() const;
    static OwnSkill read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const OwnSkill&) const = default;
};

struct BotShelf {
    std::string id;  // the bot
    std::string name;
    std::vector<std::string> fromVelto;  // ids of the library skills the bot gets
    std::vector<std::string> alsoInApp;
    std::vector<OwnSkill> own;
    bool canAddToApp = true;

    static BotShelf read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const BotShelf&) const = default;
};

struct HomeSkills {
    enum class Filter { all, notEverywhere };

    std::vector<HomeSkill> skills;
    std::vector<BotShelf> bots;

    const HomeSkill* skill(std::string_view id) const;
    // A bot with a shelf is told by its shelf alone; any other by the skill's reach.
    bool gives(const HomeSkill& skill, std::string_view bot) const;
    // False without shelves.
    bool onEvery(const HomeSkill& skill) const;
    // Skills whose name or description holds the search; built-in ones first, then by lowered name.
    std::vector<HomeSkill> top(Filter filter, std::string_view search) const;
    // The library skills the shelf's bot gets, in the order of `top`.
    std::vector<HomeSkill> column(const BotShelf& shelf, std::string_view search) const;
    // The shelf's own skills whose name holds the search, by lowered name.
    std::vector<OwnSkill> own(const BotShelf& shelf, std::string_view search) const;
    // Shelf id to name; the first of a repeated id wins.
    std::map<std::string, std::string> botNames() const;

    static HomeSkills read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const HomeSkills&) const = default;
};

// The library's shelves, each bot's first one held as a set: `gives` and `onEvery` in a lookup a shelf,
// for lists that ask about every skill. Holds views into the library, which must outlive it unchanged.
class ShelfIndex {
public:
    explicit ShelfIndex(const HomeSkills& library);

    // As `HomeSkills::gives`.
    bool gives(const HomeSkill& skill, std::string_view bot) const;
    // As `HomeSkills::onEvery`.
    bool onEvery(const HomeSkill& skill) const;

private:
    using Ids = std::unordered_set<std::string_view>;
    std::unordered_map<std::string_view, Ids> given_;  // by bot id
};

// "All", "Not on every bot"; made only from exactly those labels.
std::string_view rawValue(HomeSkills::Filter filter);
std::optional<HomeSkills::Filter> homeSkillsFilter(std::string_view raw);

// Where a skill is brought in from.
enum class SkillImportSource { bot, github, url, zip };
const std::vector<SkillImportSource>& allSkillImportSources();
// "bot", "github", "url", "zip"; also its id.
std::string_view rawValue(SkillImportSource source);
std::optional<SkillImportSource> skillImportSource(std::string_view raw);
std::string_view title(SkillImportSource source);
// The hint of the field that takes the location.
std::string_view prompt(SkillImportSource source);

}  // namespace velto::kit
