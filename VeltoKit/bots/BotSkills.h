#pragma once
// The home library's skills as a bot's page and the skills screen present them: who may use which skill,
// the search, the groups by where a skill applies, the bots' own skills as rows, and the words of a skill's
// scope and own copies. Pure computation over records already read.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/library/HomeSkills.h"

namespace velto::kit {

struct SkillGroup {
    std::string id;  // "everywhere", "project:<id>", "several", "none" or "built-in"
    std::string title;
    std::vector<HomeSkill> skills;  // in name order
    bool operator==(const SkillGroup&) const = default;
};

// One of the bots' own skills, merged by name across bots.
struct OwnSkillRow {
    std::string name;  // also its id
    std::string description;  // the first one that isn't empty
    std::vector<std::string> bots;  // names, each once, in shelf order

    const std::string& id() const { return name; }
    // The name made plain, else "Unnamed skill".
    std::string title() const;
    bool operator==(const OwnSkillRow&) const = default;
};

enum class SkillKind { all, everywhere, project, builtIn, own };

const std::vector<SkillKind>& allSkillKinds();
std::string_view rawValue(SkillKind kind);
std::string_view title(SkillKind kind);
std::optional<SkillKind> skillKind(std::string_view raw);

using ProjectNames = std::map<std::string, std::string>;

// The rules over one library. `locale` orders project names and formats lists (the user's when none).
struct BotSkills {
    static constexpr std::size_t longLibrary = 24;

    const HomeSkills& library;
    const char* locale = nullptr;

    // A bot with a shelf has what its shelf lists; a bot without one has what the reach gives it.
    bool mayUse(const HomeSkill& skill, std::string_view bot) const;
    // The names of the shelves whose bot may use the skill.
    std::vector<std::string> usedBy(const HomeSkill& skill) const;
    // "Scout uses its own copy", "Scout and Quill use their own copy"; none without such bots.
    std::optional<std::string> ownCopyWords(const HomeSkill& skill) const;
    // "Everywhere", "No project", the one project's name, or "3 projects".
    std::string scope(const HomeSkill& skill, const ProjectNames& projectNames) const;
    std::vector<SkillGroup> groups(std::string_view search, const std::optional<std::string>& bot,
                                   const ProjectNames& projectNames, const std::optional<std::string>& current) const;
    std::vector<SkillGroup> groups(SkillKind kind, std::string_view search, const std::optional<std::string>& bot,
                                   const ProjectNames& projectNames, const std::optional<std::string>& current) const;
    std::size_t count(SkillKind kind, std::string_view search, const std::optional<std::string>& bot,
                      const ProjectNames& projectNames, const std::optional<std::string>& current) const;
    std::vector<OwnSkillRow> ownRows(std::string_view search, const std::optional<std::string>& bot) const;
    // Distinct library skills on the bot's shelf plus distinct names of its own skills; 0 without a shelf.
    std::size_t count(std::string_view bot) const;
    bool prefersList() const { return library.skills.size() > longLibrary; }
};

}  // namespace velto::kit
