/*
 * Works out what the skills screens show from one library, without changing it. Library skills are
 * filtered by bot and search text, sorted by name and then split into groups by the projects they
 * reach; the version of `groups` that takes a kind narrows that result. The bots' own skills take
 * a separate path through `ownRows`, which merges them by name across shelves. `count` joins both
 * paths, so its totals follow the same filters as the lists. BotSkills holds the library by
 * reference, so the library must outlive it.
 */
#include "VeltoKit/bots/BotSkills.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>

#include "Platform/foundation/TextSearch.h"
#include "VeltoKit/bots/NameOrder.h"
#include "VeltoKit/library/ImportNames.h"
#include "VeltoKit/library/LibraryText.h"

namespace velto::kit {
namespace {

template <class List, class V>
bool holds(const List& list, const V& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

const BotShelf* shelfOf(const HomeSkills& library, std::string_view bot) {
    for (const auto& shelf : library.bots)
        if (shelf.id == bot) return &shelf;
    return nullptr;
}

// A project without a known name is shown by its id, so a group or scope never loses its label.
std::string shownProjectName(const ProjectNames& names, const std::string& id) {
    auto it = names.find(id);
    return it == names.end() ? id : it->second;
}

}  // namespace

std::string OwnSkillRow::title() const {
    return ImportNames::plainName(name, ImportKind::skill).value_or("Unnamed skill");
}

const std::vector<SkillKind>& allSkillKinds() {
    static const std::vector<SkillKind> all = {SkillKind::all, SkillKind::everywhere, SkillKind::project,
                                               SkillKind::builtIn, SkillKind::own};
    return all;
}

std::string_view rawValue(SkillKind kind) {
    switch (kind) {
        case SkillKind::all: return "all";
        case SkillKind::everywhere: return "everywhere";
        case SkillKind::project: return "project";
        case SkillKind::builtIn: return "builtIn";
        // `own` leaves the switch for the final return, which gives every path a value.
        case SkillKind::own: break;
    }
    return "own";
}

std::string_view title(SkillKind kind) {
    switch (kind) {
        case SkillKind::all: return "All";
        case SkillKind::everywhere: return "Everywhere";
        case SkillKind::project: return "In a project";
        case SkillKind::builtIn: return "Built in";
        case SkillKind::own: break;
    }
    return "A bot's own";
}

std::optional<SkillKind> skillKind(std::string_view raw) {
    // Inverse of `rawValue` by trying each listed kind, so a kind missing from `allSkillKinds`
    // could not be read back.
    for (SkillKind k : allSkillKinds())
        if (rawValue(k) == raw) return k;
    return std::nullopt;
}

bool BotSkills::mayUse(const HomeSkill& skill, std::string_view bot) const {
    // Once a shelf is found its list decides alone: a skill whose reach includes the bot is still
    // refused if the shelf doesn't list it.
    if (const BotShelf* shelf = shelfOf(library, bot)) return holds(shelf->fromVelto, skill.id);
    return skill.reach.gives(bot);
}

std::vector<std::string> BotSkills::usedBy(const HomeSkill& skill) const {
    std::vector<std::string> names;
    for (const auto& shelf : library.bots)
        if (mayUse(skill, shelf.id)) names.push_back(shelf.name);
    return names;
}

std::optional<std::string> BotSkills::ownCopyWords(const HomeSkill& skill) const {
    std::vector<std::string> names;
    for (const auto& shelf : library.bots)
        if (holds(skill.ownCopy, shelf.id)) names.push_back(shelf.name);
    if (names.empty()) return std::nullopt;
    // The empty case has returned already, so anything but one name means two or more and takes
    // the plural.
    return platform::listWords(names, locale) + (names.size() == 1 ? " uses its" : " use their") + " own copy";
}

std::string BotSkills::scope(const HomeSkill& skill, const ProjectNames& projectNames) const {
    // Reach to all projects wins over the project list, which may hold entries or not; `groups`
    // tests in the same order.
    if (skill.reach.allProjects) return "Everywhere";
    if (skill.reach.projects.empty()) return "No project";
    if (skill.reach.projects.size() == 1) return shownProjectName(projectNames, skill.reach.projects.front());
    return std::to_string(skill.reach.projects.size()) + " projects";
}

std::vector<SkillGroup> BotSkills::groups(std::string_view search, const std::optional<std::string>& bot,
                                          const ProjectNames& projectNames,
                                          const std::optional<std::string>& current) const {
    const std::string query = library::searchText(search);
    // One index serves both the bot filter and the search by bot name below.
    const ShelfIndex shelves(library);
    // Found by the name of a bot that may use it, as `usedBy` names them.
    auto byItsBots = [&](const HomeSkill& skill) {
        return std::any_of(library.bots.begin(), library.bots.end(), [&](const BotShelf& shelf) {
            return shelves.gives(skill, shelf.id) && library::matches(shelf.name, query);
        });
    };
    std::vector<HomeSkill> kept;
    for (const auto& skill : library.skills) {
        // The bot filter comes first and is strict; after it, a match on name, description or a
        // bot's name is enough.
        if (bot && !shelves.gives(skill, *bot)) continue;
        if (library::matches(skill.name, query) || library::matches(skill.description, query) || byItsBots(skill))
            kept.push_back(skill);
    }
    // Sorting once here is enough for every group, since the loop below appends in this order.
    sortByName(kept, [](const HomeSkill& s) -> const std::string& { return s.name; });

    SkillGroup everywhere{"everywhere", "Everywhere", {}};
    SkillGroup several{"several", "Several projects", {}};
    SkillGroup none{"none", "Not in any project", {}};
    std::map<std::string, std::vector<HomeSkill>> byProject;
    std::vector<std::string> projectOrder;
    for (auto& skill : kept) {
        // `r` points into `skill`, so the project id has to be read before the skill is moved
        // away.
        const Reach& r = skill.reach;
        if (r.allProjects) {
            everywhere.skills.push_back(std::move(skill));
        } else if (r.projects.size() == 1) {
            auto [it, fresh] = byProject.try_emplace(r.projects.front());
            // Noted only on first sight, so each id appears once in `projectOrder` and its group
            // is moved out only once below.
            if (fresh) projectOrder.push_back(r.projects.front());
            it->second.push_back(std::move(skill));
        } else if (r.projects.size() > 1) {
            several.skills.push_back(std::move(skill));
        } else {
            none.skills.push_back(std::move(skill));
        }
    }
    platform::LocalizedOrder order(platform::LocalizedOrder::Kind::caseInsensitive, locale);
    // The current project goes first and the rest follow by shown name, not id. With Alpha, Beta
    // and Gamma and Beta current, the order is Beta, Alpha, Gamma. Projects with equal names keep
    // the order in which their first skills came up.
    std::stable_sort(projectOrder.begin(), projectOrder.end(), [&](const std::string& a, const std::string& b) {
        const bool aFirst = current && a == *current, bFirst = current && b == *current;
        if (aFirst != bFirst) return aFirst;
        return order.compare(shownProjectName(projectNames, a), shownProjectName(projectNames, b)) < 0;
    });

    std::vector<SkillGroup> out;
    if (!everywhere.skills.empty()) out.push_back(std::move(everywhere));
    // Every id here was stored with at least one skill, so project groups need no check for
    // emptiness, unlike the three fixed ones.
    for (const auto& id : projectOrder) {
        const bool here = current && id == *current;
        out.push_back(SkillGroup{"project:" + id, (here ? "This project: " : "Project: ") + shownProjectName(projectNames, id),
                                 std::move(byProject[id])});
    }
    if (!several.skills.empty()) out.push_back(std::move(several));
    if (!none.skills.empty()) out.push_back(std::move(none));
    return out;
}

std::vector<SkillGroup> BotSkills::groups(SkillKind kind, std::string_view search, const std::optional<std::string>& bot,
                                          const ProjectNames& projectNames,
                                          const std::optional<std::string>& current) const {
    // Own skills are not HomeSkill records and can't form groups; callers get them from `ownRows`.
    if (kind == SkillKind::own) return {};
    std::vector<SkillGroup> all = groups(search, bot, projectNames, current);
    switch (kind) {
        case SkillKind::all: return all;
        case SkillKind::everywhere:
            std::erase_if(all, [](const SkillGroup& g) { return g.id != "everywhere"; });
            return all;
        case SkillKind::project:
            // Removes just one group, so "several" and "none" stay beside the single projects.
            std::erase_if(all, [](const SkillGroup& g) { return g.id == "everywhere"; });
            return all;
        case SkillKind::builtIn: {
            SkillGroup built{"built-in", "Built in", {}};
            for (const auto& g : all)
                for (const auto& s : g.skills)
                    if (s.builtIn) built.skills.push_back(s);
            if (built.skills.empty()) return {};
            // Gathering across groups breaks the name order: B and D from one group followed by A
            // from the next must become A, B, D again.
            sortByName(built.skills, [](const HomeSkill& s) -> const std::string& { return s.name; });
            return {std::move(built)};
        }
        case SkillKind::own: break;
    }
    return {};
}

std::size_t BotSkills::count(SkillKind kind, std::string_view search, const std::optional<std::string>& bot,
                             const ProjectNames& projectNames, const std::optional<std::string>& current) const {
    if (kind == SkillKind::own) return ownRows(search, bot).size();
    std::size_t n = 0;
    // A skill sits in exactly one group, so adding the sizes counts none twice.
    for (const auto& g : groups(kind, search, bot, projectNames, current)) n += g.skills.size();
    // The groups leave own skills out, so "all" adds them: 3 library skills and 2 own rows give 5.
    // Built-in skills count under "all" as well as their own kind, so the kinds don't sum to the
    // total.
    if (kind == SkillKind::all) n += ownRows(search, bot).size();
    return n;
}

std::vector<OwnSkillRow> BotSkills::ownRows(std::string_view search, const std::optional<std::string>& bot) const {
    std::vector<OwnSkillRow> rows;
    // The keys view names inside the library, not inside `rows`, whose strings may move as the
    // vector grows.
    std::unordered_map<std::string_view, std::size_t> rowOf;
    for (const auto& shelf : library.bots) {
        if (bot && shelf.id != *bot) continue;
        for (const auto& own : shelf.own) {
            auto [at, isNew] = rowOf.try_emplace(own.name, rows.size());
            if (isNew) rows.push_back(OwnSkillRow{own.name, own.description, {}});
            OwnSkillRow& row = rows[at->second];
            // An earlier shelf may have left this empty; the first text found stays.
            if (row.description.empty()) row.description = own.description;
            // Compares shown names, so two bots with the same name appear once.
            if (!holds(row.bots, shelf.name)) row.bots.push_back(shelf.name);
        }
    }
    const std::string query = library::searchText(search);
    // Filtering waits until the merge is done, so a row found through one bot's name still lists
    // all its bots.
    std::erase_if(rows, [&](const OwnSkillRow& r) {
        if (library::matches(r.name, query) || library::matches(r.description, query)) return false;
        return std::none_of(r.bots.begin(), r.bots.end(), [&](const std::string& b) { return library::matches(b, query); });
    });
    sortByName(rows, [](const OwnSkillRow& r) -> const std::string& { return r.name; });
    return rows;
}

std::size_t BotSkills::count(std::string_view bot) const {
    const BotShelf* shelf = shelfOf(library, bot);
    if (!shelf) return 0;
    std::set<std::string> ids(shelf->fromVelto.begin(), shelf->fromVelto.end());
    std::set<std::string> names;
    for (const auto& own : shelf->own) names.insert(own.name);
    // The sets are counted apart: shelf ids a, a, b and own names x, x give 2 + 1 = 3, and an own
    // skill named like a library one still adds to the total.
    return ids.size() + names.size();
}

}  // namespace velto::kit
