/*
 * Works out which apps an add-on list concerns and what one add-on's state is in each of them.
 * Built-in apps are judged by the add-on's own flags and its lists of identifiers, any other app
 * by the words in its table under `by`, and isBuiltIn picks the path. `has` is the base test that
 * `state` and `reach` build on. The functions keep no state besides constant tables built on first
 * use.
 */
#include "VeltoKit/library/AddOnApp.h"

#include <algorithm>
#include <set>

#include "VeltoKit/foundation/UpperFirst.h"
#include "VeltoKit/library/ImportNames.h"

namespace velto::kit {
namespace {

bool listsApp(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Whatever is neither claude nor codex gets the hermes flag, so callers must check isBuiltIn
// first, as `has` does.
bool flagOf(const status::AddOn& a, const AddOnApp& app) {
    if (app == AddOnApp::claude()) return a.claude;
    if (app == AddOnApp::codex()) return a.codex;
    return a.hermes;
}

// Only the values of the app's table are compared, not their keys, so one matching entry is
// enough. An app without a table holds no word.
bool stateWordsHold(const status::AddOn& a, const AddOnApp& app, std::string_view word) {
    auto table = a.by.find(app.rawValue);
    if (table == a.by.end()) return false;
    return std::any_of(table->second.begin(), table->second.end(), [&](const auto& kv) { return kv.second == word; });
}

}  // namespace

const AddOnApp& AddOnApp::claude() {
    static const AddOnApp app{"claude", "Claude"};
    return app;
}
const AddOnApp& AddOnApp::codex() {
    static const AddOnApp app{"codex", "Codex"};
    return app;
}
const AddOnApp& AddOnApp::hermes() {
    static const AddOnApp app{"hermes", "Hermes"};
    return app;
}
const std::vector<AddOnApp>& AddOnApp::allCases() {
    static const std::vector<AddOnApp> apps = {claude(), codex(), hermes()};
    return apps;
}

// A given label wins even over a built-in identifier: make("codex", "Mine") keeps "Mine" and is
// then not built in, since isBuiltIn compares both fields.
AddOnApp AddOnApp::make(std::string_view rawValue, std::optional<std::string> label) {
    if (label) return AddOnApp{std::string(rawValue), std::move(*label)};
    for (const auto& app : allCases())
        if (app.rawValue == rawValue) return app;
    return AddOnApp{std::string(rawValue), upperFirst(rawValue)};
}

std::optional<AddOnApp> AddOnApp::of(const BotID& bot) {
    const std::string word = bot.rawValue();
    for (const auto& app : allCases())
        if (app.rawValue == word) return app;
    return std::nullopt;
}

// The set drops repeats and sorts. Tables naming "zed", "codex", "Alpha" and "zed" give claude,
// codex, hermes, Alpha, zed, as upper-case letters come before lower-case ones.
std::vector<AddOnApp> AddOnApp::all(const std::vector<status::AddOn>& addOns) {
    std::vector<AddOnApp> out = allCases();
    std::set<std::string> others;  // byte order of UTF-8 is code-point order
    for (const auto& a : addOns)
        for (const auto& [id, _] : a.by)
            if (id != "claude" && id != "codex" && id != "hermes") others.insert(id);
    for (const auto& id : others) out.push_back(make(id));
    return out;
}

bool AddOnApp::isBuiltIn() const {
    return std::find(allCases().begin(), allCases().end(), *this) != allCases().end();
}

std::string_view words(AddOnAppState state) {
    switch (state) {
        case AddOnAppState::has: return "Installed";
        case AddOnAppState::off: return "Installed, turned off";
        case AddOnAppState::gone: return "Removed";
        case AddOnAppState::wanted: return "Wanted but missing";
        case AddOnAppState::none: return "Not used";
    }
    return "Not used";
}

const std::vector<std::string>& addOnKindOrder() {
    static const std::vector<std::string> order = {"skill", "plugin", "mcp", "tool"};
    return order;
}

std::string kindLabel(std::string_view kind) {
    if (kind == "skill") return "Skills";
    if (kind == "plugin") return "Plugins";
    if (kind == "mcp") return "Connected tools";
    if (kind == "tool") return "Tools";
    return std::string(kind);
}

bool has(const status::AddOn& addOn, const AddOnApp& app) {
    if (app.isBuiltIn()) return flagOf(addOn, app);
    return stateWordsHold(addOn, app, "on");
}

// The first match wins, so the order of the tests is the precedence. For a built-in app the flag
// beats the lists, and an identifier in both `gone` and `missing` reads as gone, which agrees with
// wantedIn leaving it out.
AddOnAppState state(const status::AddOn& addOn, const AddOnApp& app) {
    if (app.isBuiltIn()) {
        if (has(addOn, app)) return AddOnAppState::has;
        if (listsApp(addOn.off, app.rawValue)) return AddOnAppState::off;
        if (listsApp(addOn.gone, app.rawValue)) return AddOnAppState::gone;
        if (listsApp(addOn.missing, app.rawValue)) return AddOnAppState::wanted;
        return AddOnAppState::none;
    }
    // Another app's table may hold several words at once: with "off" and "on" among them the
    // answer is `has`. This path doesn't give `wanted`.
    if (stateWordsHold(addOn, app, "on")) return AddOnAppState::has;
    if (stateWordsHold(addOn, app, "off")) return AddOnAppState::off;
    if (stateWordsHold(addOn, app, "gone")) return AddOnAppState::gone;
    return AddOnAppState::none;
}

int reach(const status::AddOn& addOn) {
    return static_cast<int>(std::count_if(AddOnApp::allCases().begin(), AddOnApp::allCases().end(),
                                          [&](const AddOnApp& app) { return has(addOn, app); }));
}

std::vector<AddOnApp> wantedIn(const status::AddOn& addOn) {
    std::vector<AddOnApp> out;
    for (const auto& app : AddOnApp::allCases())
        if (listsApp(addOn.missing, app.rawValue) && !listsApp(addOn.gone, app.rawValue)) out.push_back(app);
    return out;
}

// Searching the growing result also removes repeats: kinds "hook", "skill", "hook" give skill,
// plugin, mcp, tool, hook.
std::vector<std::string> addOnKinds(const std::vector<status::AddOn>& addOns) {
    std::vector<std::string> out = addOnKindOrder();
    for (const auto& a : addOns)
        if (!listsApp(out, a.kind)) out.push_back(a.kind);
    return out;
}

// The fallback stands in when plainName gives no name.
std::string title(const status::AddOn& addOn) {
    const bool tool = addOn.kind == "mcp";
    return ImportNames::plainName(addOn.name, tool ? ImportKind::tool : ImportKind::skill)
        .value_or(tool ? "Unnamed tool" : "Unnamed skill");
}

}  // namespace velto::kit
