/*
 * Decodes the hub's skills reply into records, answers questions about them in memory, and sends
 * the requests that give or take a skill. Lookups by bot go through one helper, so a bot missing
 * from a skill's `on` map and a bot with an empty map count the same. The list methods return
 * copies in the order the hub sent. A give or a take answers with results per computer and leaves
 * any `SkillsLibrary` already held as it was, so a caller who wants the new state asks for the
 * library again.
 */
#include "VeltoKit/library/SkillsLibrary.h"

#include <algorithm>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Uuid.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"
#include "VeltoKit/library/LibraryJson.h"
#include "VeltoKit/library/LibraryText.h"

namespace velto::platform::json {
// Lets the nested maps in `LibrarySkill::read` decode their innermost values. It has to stand
// before that use, since a template can't be specialized after it has been instantiated. A word
// outside the known ones becomes `unknown` and doesn't fail the reply.
template <>
struct Decode<kit::SkillPlace> {
    static kit::SkillPlace read(const Val& v) { return kit::skillPlace(v.stringView()); }
};
}  // namespace velto::platform::json

namespace velto::kit {
namespace {

namespace json = platform::json;
using Places = std::map<std::string, SkillPlace>;

// Gives the skill's own map or one shared empty map, so callers can loop without a check for a
// missing bot. The reference is good only while the skill lives and its `on` is unchanged.
const Places& placesOf(const LibrarySkill& s, std::string_view bot) {
    static const Places none;
    auto it = s.on.find(std::string(bot));
    return it == s.on.end() ? none : it->second;
}

// `action` and `change` come by value so that they live in the coroutine's frame across the wait;
// `api` is only a reference and must outlive it.
asio::awaitable<platform::Result<std::vector<SkillResult>, HubFailure>> changeSkill(HubAPI& api, std::string action,
                                                                                    SkillChange change) {
    json::Ordered input = change.toJson();
    co_return co_await api.actionAs<std::vector<SkillResult>>(std::move(action), std::move(input));
}

}  // namespace

// These texts are the wire form that `toJson` writes. The last return covers a value outside the
// enumerators.
std::string_view rawValue(SkillPlace place) {
    switch (place) {
        case SkillPlace::library: return "library";
        case SkillPlace::changed: return "changed";
        case SkillPlace::old: return "old";
        case SkillPlace::own: return "own";
        case SkillPlace::unknown: return "unknown";
    }
    return "unknown";
}

// Searches through `rawValue`, so the texts are spelled in one place. A new place must be added to
// this list too, or its text reads as `unknown`.
SkillPlace skillPlace(std::string_view raw) {
    for (auto p : {SkillPlace::library, SkillPlace::changed, SkillPlace::old, SkillPlace::own})
        if (rawValue(p) == raw) return p;
    return SkillPlace::unknown;
}

// Any entry counts, whatever its place: {"Attic": old} is enough, an empty map is not.
bool LibrarySkill::has(std::string_view bot) const { return !placesOf(*this, bot).empty(); }

// The check for empty is needed because `all_of` is true over nothing. With Attic own and Studio
// library this is false.
bool LibrarySkill::onlyOwn(std::string_view bot) const {
    const Places& places = placesOf(*this, bot);
    return !places.empty() &&
           std::all_of(places.begin(), places.end(), [](const auto& p) { return p.second == SkillPlace::own; });
}

// Goes by the places in `on`, not by `wanted`: a bot that wants the skill but has no place for it
// yet makes this false.
bool LibrarySkill::onEvery(const std::vector<std::string>& bots) const {
    return !bots.empty() && std::all_of(bots.begin(), bots.end(), [&](const std::string& b) { return has(b); });
}

// Looks through every bot in `on`, also one that isn't in the library's list of bots.
bool LibrarySkill::changedSomewhere() const {
    for (const auto& [_, places] : on)
        for (const auto& [__, place] : places)
            if (place == SkillPlace::changed) return true;
    return false;
}

// A change by hand outranks a pending update: with Attic old and Studio changed, the text is
// "Changed on Studio" and says nothing of Attic.
std::optional<std::string> LibrarySkill::words(std::string_view bot) const {
    std::vector<std::string> changedOn;
    bool old = false;
    for (const auto& [computer, place] : placesOf(*this, bot)) {
        if (place == SkillPlace::changed) changedOn.push_back(computer);
        if (place == SkillPlace::old) old = true;
    }
    if (!changedOn.empty()) {
        std::sort(changedOn.begin(), changedOn.end());
        std::string out = "Changed on ";
        for (size_t i = 0; i < changedOn.size(); ++i) out += (i ? " and " : "") + changedOn[i];
        return out;
    }
    if (old) return "Newer version on its way";
    return std::nullopt;
}

// The values fill the fields by position, so their order must follow the declaration; `name` and
// `description` are both texts, and swapping them would still compile. Only `hash` may be absent.
LibrarySkill LibrarySkill::read(const json::Obj& o) {
    return LibrarySkill{o.required<std::string>("name"),
                        o.required<std::string>("description"),
                        o.required<bool>("inLibrary"),
                        o.optional<std::string>("hash"),
                        o.required<std::vector<std::string>>("wanted"),
                        o.required<std::map<std::string, Places>>("on"),
                        o.required<std::vector<std::string>>("cannot")};
}

// The inner objects are made explicitly, so a skill on no bot still writes `on` as an object, and
// a bot without computers keeps its empty entry.
json::Ordered LibrarySkill::toJson() const {
    json::Ordered out;
    out["name"] = name;
    out["description"] = description;
    out["inLibrary"] = inLibrary;
    json::putOptional(out, "hash", hash);
    out["wanted"] = json::Ordered(wanted);
    json::Ordered bots = json::Ordered::object();
    for (const auto& [bot, places] : on) {
        json::Ordered computers = json::Ordered::object();
        for (const auto& [computer, place] : places) computers[computer] = rawValue(place);
        bots[bot] = std::move(computers);
    }
    out["on"] = std::move(bots);
    out["cannot"] = json::Ordered(cannot);
    return out;
}

LibraryBot LibraryBot::read(const json::Obj& o) {
    return LibraryBot{o.required<std::string>("id"), o.required<std::string>("name"), o.required<std::int64_t>("count")};
}

json::Ordered LibraryBot::toJson() const {
    json::Ordered out;
    out["id"] = id;
    out["name"] = name;
    out["count"] = count;
    return out;
}

// A skill must pass the search and then the filter. The search text is prepared once, before the
// loop.
std::vector<LibrarySkill> SkillsLibrary::top(Filter filter, std::string_view search) const {
    std::vector<std::string> botIds;
    for (const auto& b : bots) botIds.push_back(b.id);
    const std::string wanted = library::searchText(search);
    std::vector<LibrarySkill> out;
    for (const auto& s : skills) {
        if (!library::matches(s.name, wanted) && !library::matches(s.description, wanted)) continue;
        // With no bots in the library `onEvery` is false, so this filter then drops nothing.
        if (filter == Filter::notEverywhere && s.onEvery(botIds)) continue;
        if (filter == Filter::changed && !s.changedSomewhere()) continue;
        out.push_back(s);
    }
    return out;
}

// Narrower than `top`: a search that is found only in the description doesn't match here.
std::vector<LibrarySkill> SkillsLibrary::column(std::string_view bot, std::string_view search) const {
    const std::string wanted = library::searchText(search);
    std::vector<LibrarySkill> out;
    for (const auto& s : skills)
        if (s.has(bot) && library::matches(s.name, wanted)) out.push_back(s);
    return out;
}

// Counts skills, not computers: one skill changed on three computers adds 1. The test is the one
// `Filter::changed` uses.
std::int64_t SkillsLibrary::changedCount() const {
    return std::count_if(skills.begin(), skills.end(), [](const LibrarySkill& s) { return s.changedSomewhere(); });
}

SkillsLibrary SkillsLibrary::read(const json::Obj& o) {
    return SkillsLibrary{o.required<std::vector<LibrarySkill>>("skills"), o.required<std::vector<LibraryBot>>("bots")};
}

json::Ordered SkillsLibrary::toJson() const {
    json::Ordered out;
    out["skills"] = library::recordList(skills);
    out["bots"] = library::recordList(bots);
    return out;
}

// The labels double as raw values: `skillsLibraryFilter` compares against them, so rewording one
// also changes which text is accepted.
std::string_view rawValue(SkillsLibrary::Filter filter) {
    switch (filter) {
        case SkillsLibrary::Filter::all: return "All";
        case SkillsLibrary::Filter::notEverywhere: return "Not on every bot";
        case SkillsLibrary::Filter::changed: return "Changed by hand";
    }
    return "All";
}

// An exact match, so "all" in lower case gives none.
std::optional<SkillsLibrary::Filter> skillsLibraryFilter(std::string_view raw) {
    for (auto f : {SkillsLibrary::Filter::all, SkillsLibrary::Filter::notEverywhere, SkillsLibrary::Filter::changed})
        if (rawValue(f) == raw) return f;
    return std::nullopt;
}

// A single result drops its computer's name even when it has one. Two results, Attic with "Done"
// and one without a computer with "Skipped", give "Attic: Done Skipped".
std::string SkillResult::words(const std::vector<SkillResult>& results) {
    if (results.empty()) return {};
    if (results.size() == 1) return results.front().detail;
    std::string out;
    for (size_t i = 0; i < results.size(); ++i) {
        if (i > 0) out += ' ';
        if (!results[i].computer.empty()) out += results[i].computer + ": ";
        out += results[i].detail;
    }
    return out;
}

// Any other state, even one this code has no name for, counts as not failed; so does an empty
// list.
bool SkillResult::anyFailed(const std::vector<SkillResult>& results) {
    return std::any_of(results.begin(), results.end(),
                       [](const SkillResult& r) { return r.state == "failed" || r.state == "unknown"; });
}

SkillResult SkillResult::read(const json::Obj& o) {
    return SkillResult{o.required<std::string>("computer"), o.required<std::string>("state"),
                       o.required<std::string>("detail")};
}

json::Ordered SkillResult::toJson() const {
    json::Ordered out;
    out["computer"] = computer;
    out["state"] = state;
    out["detail"] = detail;
    return out;
}

json::Ordered SkillChange::toJson() const {
    json::Ordered out;
    out["name"] = name;
    out["bot"] = bot;
    out["clientId"] = clientId;
    return out;
}

asio::awaitable<platform::Result<SkillsLibrary, HubFailure>> skillsLibrary(HubAPI& api) {
    co_return co_await api.actionAs<SkillsLibrary>("skills.library", json::Ordered::object());
}

// The texts are taken by value because the coroutine may be suspended after the caller's own
// strings are gone. The client id is made when the coroutine runs, so two gives of the same skill
// to the same bot carry different ids.
asio::awaitable<platform::Result<std::vector<SkillResult>, HubFailure>> giveSkill(HubAPI& api, std::string name,
                                                                                  std::string bot) {
    SkillChange change{std::move(name), std::move(bot), platform::Uuid::random().text()};
    co_return co_await changeSkill(api, "skill.give", std::move(change));
}

// Sends the same input as `giveSkill`; only the action's name tells the hub which way to change.
asio::awaitable<platform::Result<std::vector<SkillResult>, HubFailure>> takeSkill(HubAPI& api, std::string name,
                                                                                  std::string bot) {
    SkillChange change{std::move(name), std::move(bot), platform::Uuid::random().text()};
    co_return co_await changeSkill(api, "skill.take", std::move(change));
}

}  // namespace velto::kit
