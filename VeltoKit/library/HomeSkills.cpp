/*
 * Reads the home library's records from the hub's JSON, writes them back, and answers what a
 * skills screen asks of them. HomeSkills holds the skills and one shelf per bot, and reading it
 * reads the nested records in turn. Whether a bot has a skill is decided by that bot's shelf first
 * and by the skill's reach only when the bot has no shelf. The top list builds a ShelfIndex to
 * answer this without repeated scans, and a bot's column is that list narrowed to its shelf. The
 * functions at the end tie filters and import sources to their fixed texts.
 */
#include "VeltoKit/library/HomeSkills.h"

#include <algorithm>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Text.h"
#include "VeltoKit/foundation/HubTimeText.h"
#include "VeltoKit/foundation/UpperFirst.h"
#include "VeltoKit/library/ImportNames.h"
#include "VeltoKit/library/LibraryJson.h"
#include "VeltoKit/library/LibraryText.h"

namespace velto::kit {
namespace {

namespace json = platform::json;
using Texts = std::vector<std::string>;

bool holds(const Texts& ids, std::string_view id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

// Accepts a plain text or an object whose "kind" is the answer. The object counts only if all its
// values are texts: {"kind":"github","ref":"main"} gives "github", while {"kind":"github","ref":3}
// gives an empty text, as does a missing key.
std::string skillSource(const json::Obj& o, std::string_view key) {
    auto v = o.find(key);
    if (!v) return {};
    if (v->isString()) return std::string(v->stringView());
    if (!v->isObject()) return {};
    bool allText = true;
    std::string kind;
    // Every entry is visited and the verdict comes afterwards, so the order of the keys doesn't
    // matter.
    v->object().forEach([&](std::string_view k, const json::Val& x) {
        if (!x.isString())
            allText = false;
        else if (k == "kind")
            kind = std::string(x.stringView());
    });
    return allText ? kind : std::string();
}

SkillVersion SkillVersion::read(const json::Obj& o) {
    // The values fill the struct by position, so their order must follow the fields' declaration.
    // Only the number is required.
    return SkillVersion{o.required<std::int64_t>("version"),
                        o.lenientTime("at"),
                        o.optional<std::string>("note", ""),
                        o.optional<std::string>("by", ""),
                        o.optional<std::string>("hash", ""),
                        o.optional<std::int64_t>("bytes"),
                        skillSource(o, "source")};
}

// The source is written as plain text even if it came as an object; skillSource reads that form
// back to the same value.
json::Ordered SkillVersion::toJson() const {
    json::Ordered out;
    out["version"] = version;
    // A version without a time gets no "at" key, in keeping with the lenient read.
    if (at) out["at"] = hubTimeText(*at);
    out["note"] = note;
    out["by"] = by;
    out["hash"] = hash;
    json::putOptional(out, "bytes", bytes);
    out["source"] = source;
    return out;
}

bool HomeSkill::usesOwnCopy(std::string_view bot) const { return holds(ownCopy, bot); }

// The fallback covers names from which plainName can make nothing to show.
std::string HomeSkill::title() const { return ImportNames::plainName(name, ImportKind::skill).value_or("Unnamed skill"); }

HomeSkill HomeSkill::read(const json::Obj& o) {
    HomeSkill s;
    s.name = o.required<std::string>("name");
    // Records without an id are known by their name, so the name has to be read first.
    s.id = o.optional<std::string>("id", s.name);
    s.description = o.optional<std::string>("description", "");
    s.source = skillSource(o, "source");
    // Depends on the source read just above: with source "built-in" and no "builtIn" key this is
    // true, but an explicit false wins.
    s.builtIn = o.optional<bool>("builtIn", s.source == "built-in");
    s.version = o.optional<std::int64_t>("version", 1);
    s.versions = o.lenientList<SkillVersion>("versions");
    s.reach = o.optional<Reach>("reach", Reach{});
    s.files = o.lenient<Texts>("files", {});
    s.hash = o.optional<std::string>("hash", "");
    s.ownCopy = o.lenient<Texts>("ownCopy", {});
    return s;
}

json::Ordered HomeSkill::toJson() const {
    json::Ordered out;
    out["id"] = id;
    out["name"] = name;
    out["description"] = description;
    out["builtIn"] = builtIn;
    out["version"] = version;
    out["versions"] = library::recordList(versions);
    out["reach"] = reach.toJson();
    out["files"] = json::Ordered(files);
    out["hash"] = hash;
    out["source"] = source;
    out["ownCopy"] = json::Ordered(ownCopy);
    return out;
}

// Only the path is required. Text and data are both optional and kept apart, and a file with
// neither still reads.
SkillBody::File SkillBody::File::read(const json::Obj& o) {
    return File{o.required<std::string>("path"), o.optional<std::string>("text"), o.optional<std::string>("data")};
}

json::Ordered SkillBody::File::toJson() const {
    json::Ordered out;
    out["path"] = path;
    json::putOptional(out, "text", text);
    json::putOptional(out, "data", data);
    return out;
}

SkillBody SkillBody::read(const json::Obj& o) {
    // The files with their contents come under "fileList"; HomeSkill's "files" is a list of texts
    // only.
    SkillBody b{o.optional<std::string>("body", ""), o.lenientList<File>("fileList")};
    // The skill's main text is already in body, so its file is dropped to avoid holding it twice.
    // Only the exact path matches: "docs/SKILL.md" stays.
    std::erase_if(b.files, [](const File& f) { return f.path == "SKILL.md"; });
    return b;
}

json::Ordered SkillBody::toJson() const {
    json::Ordered out;
    out["body"] = body;
    out["fileList"] = library::recordList(files);
    return out;
}

std::string OwnSkill::title() const { return ImportNames::plainName(name, ImportKind::skill).value_or("Unnamed skill"); }

OwnSkill OwnSkill::read(const json::Obj& o) {
    return OwnSkill{o.required<std::string>("name"), o.optional<std::string>("description", ""),
                    o.optional<std::string>("computer", "")};
}

json::Ordered OwnSkill::toJson() const {
    json::Ordered out;
    out["name"] = name;
    out["description"] = description;
    out["computer"] = computer;
    return out;
}

BotShelf BotShelf::read(const json::Obj& o) {
    BotShelf b;
    b.id = o.required<std::string>("id");
    // Built from the id when the hub sends no name, which is why the id is read first.
    b.name = o.optional<std::string>("name", upperFirst(b.id));
    b.fromVelto = o.lenient<Texts>("fromVelto", {});
    b.alsoInApp = o.lenient<Texts>("alsoInApp", {});
    b.own = o.lenientList<OwnSkill>("own");
    // A hub that doesn't mention this is taken to allow it.
    b.canAddToApp = o.optional<bool>("canAddToApp", true);
    return b;
}

json::Ordered BotShelf::toJson() const {
    json::Ordered out;
    out["id"] = id;
    out["name"] = name;
    out["fromVelto"] = json::Ordered(fromVelto);
    out["alsoInApp"] = json::Ordered(alsoInApp);
    out["own"] = library::recordList(own);
    out["canAddToApp"] = canAddToApp;
    return out;
}

// Gives a pointer into the skills list, or null for an unknown id. It is valid only while this
// HomeSkills lives and its list isn't changed.
const HomeSkill* HomeSkills::skill(std::string_view id) const {
    auto it = std::find_if(skills.begin(), skills.end(), [&](const HomeSkill& s) { return s.id == id; });
    return it == skills.end() ? nullptr : &*it;
}

bool HomeSkills::gives(const HomeSkill& skill, std::string_view bot) const {
    auto shelf = std::find_if(bots.begin(), bots.end(), [&](const BotShelf& b) { return b.id == bot; });
    // A shelf that exists is final: if it is empty the answer is no, even when the skill's reach
    // names the bot.
    if (shelf != bots.end()) return holds(shelf->fromVelto, skill.id);
    return skill.reach.gives(bot);
}

bool HomeSkills::onEvery(const HomeSkill& skill) const {
    // Needed because all_of is true for an empty range; with no bots, each skill would otherwise
    // count as given everywhere and vanish from the notEverywhere filter.
    if (bots.empty()) return false;
    return std::all_of(bots.begin(), bots.end(), [&](const BotShelf& b) { return gives(skill, b.id); });
}

std::vector<HomeSkill> HomeSkills::top(Filter filter, std::string_view search) const {
    const std::string wanted = library::searchText(search);
    // Built once per call so that the filter below needn't search the shelves again for every
    // skill and bot.
    const ShelfIndex shelves(*this);
    std::vector<std::pair<std::string, const HomeSkill*>> kept;
    for (const auto& s : skills) {
        // A hit in either the name or the description is enough.
        if (!library::matches(s.name, wanted) && !library::matches(s.description, wanted)) continue;
        if (filter == Filter::notEverywhere && shelves.onEvery(s)) continue;
        // Keeps the lowercased name beside a pointer, so sorting lowercases each name once and
        // moves no whole skills.
        kept.emplace_back(platform::lowercased(s.name), &s);
    }
    // Built-in skills come first, then names regardless of case: built-in "Zip" with "beta" and
    // "Alpha" gives Zip, Alpha, beta. Being stable, the sort leaves equal names in the hub's
    // order.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        if (a.second->builtIn != b.second->builtIn) return a.second->builtIn;
        return a.first < b.first;
    });
    std::vector<HomeSkill> out;
    out.reserve(kept.size());
    // The skills are copied out, so the result stays good after the library is replaced.
    for (const auto& [_, s] : kept) out.push_back(*s);
    return out;
}

// Starts from top, so search and order match the main list. Ids on the shelf that have no skill in
// the library don't show up.
std::vector<HomeSkill> HomeSkills::column(const BotShelf& shelf, std::string_view search) const {
    std::vector<HomeSkill> out = top(Filter::all, search);
    // The views point into the shelf's own texts, which outlast this local set.
    const std::unordered_set<std::string_view> given(shelf.fromVelto.begin(), shelf.fromVelto.end());
    std::erase_if(out, [&](const HomeSkill& s) { return !given.contains(s.id); });
    return out;
}

ShelfIndex::ShelfIndex(const HomeSkills& library) {
    // Only the first shelf with a given id is entered, as HomeSkills::gives also stops at the
    // first. Two shelves "a" holding x and y count as one holding x.
    for (const auto& b : library.bots)
        if (auto [at, isNew] = given_.try_emplace(b.id); isNew) at->second.insert(b.fromVelto.begin(), b.fromVelto.end());
}

// Must give the same answer as HomeSkills::gives, shelf first and reach second; change both
// together.
bool ShelfIndex::gives(const HomeSkill& skill, std::string_view bot) const {
    if (auto shelf = given_.find(bot); shelf != given_.end()) return shelf->second.contains(skill.id);
    return skill.reach.gives(bot);
}

// Reach is not asked, since every bot looked at here has a shelf. No shelves at all means false,
// as in HomeSkills::onEvery.
bool ShelfIndex::onEvery(const HomeSkill& skill) const {
    return !given_.empty() &&
           std::all_of(given_.begin(), given_.end(), [&](const auto& shelf) { return shelf.second.contains(skill.id); });
}

// Searches names only, unlike top, and sorts them regardless of case with ties left in shelf
// order.
std::vector<OwnSkill> HomeSkills::own(const BotShelf& shelf, std::string_view search) const {
    const std::string wanted = library::searchText(search);
    std::vector<std::pair<std::string, const OwnSkill*>> kept;
    for (const auto& s : shelf.own)
        if (library::matches(s.name, wanted)) kept.emplace_back(platform::lowercased(s.name), &s);
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<OwnSkill> out;
    out.reserve(kept.size());
    for (const auto& [_, s] : kept) out.push_back(*s);
    return out;
}

std::map<std::string, std::string> HomeSkills::botNames() const {
    std::map<std::string, std::string> out;
    // emplace doesn't overwrite, so the first of two shelves with the same id gives the name.
    for (const auto& b : bots) out.emplace(b.id, b.name);
    return out;
}

HomeSkills HomeSkills::read(const json::Obj& o) {
    return HomeSkills{o.lenientList<HomeSkill>("skills"), o.lenientList<BotShelf>("bots")};
}

json::Ordered HomeSkills::toJson() const {
    json::Ordered out;
    out["skills"] = library::recordList(skills);
    out["bots"] = library::recordList(bots);
    return out;
}

// homeSkillsFilter compares against these exact texts, so both functions must change together.
std::string_view rawValue(HomeSkills::Filter filter) {
    return filter == HomeSkills::Filter::all ? "All" : "Not on every bot";
}

std::optional<HomeSkills::Filter> homeSkillsFilter(std::string_view raw) {
    if (raw == "All") return HomeSkills::Filter::all;
    if (raw == "Not on every bot") return HomeSkills::Filter::notEverywhere;
    return std::nullopt;
}

// Also what skillImportSource searches: a source left out of this list can't be read back from its
// word. The static list is built once and shared by reference.
const std::vector<SkillImportSource>& allSkillImportSources() {
    static const std::vector<SkillImportSource> all = {SkillImportSource::bot, SkillImportSource::github,
                                                       SkillImportSource::url, SkillImportSource::zip};
    return all;
}

std::string_view rawValue(SkillImportSource source) {
    switch (source) {
        case SkillImportSource::bot: return "bot";
        case SkillImportSource::github: return "github";
        case SkillImportSource::url: return "url";
        case SkillImportSource::zip: return "zip";
    }
    // Reached only for a value outside the enum; the switch has no default, so compilers can warn
    // about a source that was forgotten.
    return "bot";
}

std::optional<SkillImportSource> skillImportSource(std::string_view raw) {
    // Goes through rawValue rather than a second table, so the two directions can't drift apart.
    // The match is exact, and an unknown word gives none.
    for (auto s : allSkillImportSources())
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

std::string_view title(SkillImportSource source) {
    switch (source) {
        case SkillImportSource::bot: return "From a provider's folder";
        case SkillImportSource::github: return "From GitHub";
        case SkillImportSource::url: return "From a web address";
        case SkillImportSource::zip: return "From a zip file";
    }
    return "";
}

// Says what importSkill expects as its source text for each kind, so the hint and the accepted
// input should stay in step.
std::string_view prompt(SkillImportSource source) {
    switch (source) {
        case SkillImportSource::bot: return "Skill name";
        case SkillImportSource::github: return "github.com/owner/repo, or a link into a folder";
        case SkillImportSource::url: return "https://\u2026/SKILL.md";
        case SkillImportSource::zip: return "Path to the .zip";
    }
    return "";
}

}  // namespace velto::kit
