/*
 * Decides how an add-on can be switched in an app and sends the switch to the hub. `offer` is the
 * one place that decides between toggling, copying from another app and doing nothing; the
 * request, the question and the list of missing servers all follow from it. The `names` table
 * drives it: an app with an entry there can be toggled, under that name. A switch takes two calls,
 * previewSwitch for a plan and its hash, then switchAddOn with that hash.
 */
#include "VeltoKit/library/AddOnSwitch.h"

#include <algorithm>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Text.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"
#include "VeltoKit/library/LibraryText.h"

namespace velto::kit {
namespace {

namespace json = platform::json;

bool namesApp(const status::AddOn& a, const AddOnApp& app) { return a.names.contains(app.rawValue); }

// An app that isn't built in gets the place after the last one, 3.
size_t placeOf(const AddOnApp& app) {
    const auto& apps = AddOnApp::allCases();
    return static_cast<size_t>(std::find(apps.begin(), apps.end(), app) - apps.begin());
}

// Shared by both toJson methods, so preview and switch describe the request with the same keys.
// Without a source the "from" key is left out, not written as null.
void putRequest(json::Ordered& out, const AddOnSwitchRequest& r) {
    out["bot"] = r.bot;
    out["kind"] = r.kind;
    out["name"] = r.name;
    out["on"] = r.on;
    if (r.from) {
        json::Ordered from;
        from["bot"] = r.from->bot;
        from["name"] = r.from->name;
        out["from"] = std::move(from);
    }
}

}  // namespace

// Only identifiers go into the request; the apps' labels are dropped.
AddOnSwitchRequest AddOnSwitchRequest::make(const AddOnApp& app, std::string kind, std::string name, bool on,
                                            const std::optional<std::pair<AddOnApp, std::string>>& from) {
    AddOnSwitchRequest r{app.rawValue, std::move(kind), std::move(name), on, std::nullopt};
    if (from) r.from = Source{from->first.rawValue, from->second};
    return r;
}

json::Ordered AddOnSwitchRequest::toJson() const {
    json::Ordered out = json::Ordered::object();
    putRequest(out, *this);
    return out;
}

json::Ordered SwitchInput::toJson() const {
    json::Ordered out = json::Ordered::object();
    putRequest(out, request);
    out["hash"] = hash;
    out["clientId"] = clientId;
    return out;
}

// Only the hash is required, because the switch has to send it back. The other fields have
// fallbacks, so a plan can still be read without them.
SwitchPlan SwitchPlan::read(const json::Obj& o) {
    SwitchPlan p;
    p.file = o.lenient<std::string>("file", "");
    p.hunks = o.lenientList<SwitchHunk>("hunks");
    p.hash = o.required<std::string>("hash");
    p.pickup = o.lenient<std::string>("pickup", "");
    p.then = o.lenient<std::string>("then");
    p.notes = o.lenient<std::vector<std::string>>("notes", {});
    return p;
}

SwitchAnswer SwitchAnswer::read(const json::Obj& o) {
    return SwitchAnswer{o.lenient<SwitchState>("state", SwitchState::unknown), o.lenient<std::string>("detail", ""),
                        o.lenient<SwitchPlan>("plan")};
}

bool switches(const status::AddOn& addOn) { return addOn.kind == "skill" || addOn.kind == "mcp"; }

std::optional<std::string> nameIn(const status::AddOn& addOn, const AddOnApp& app) {
    auto it = addOn.names.find(app.rawValue);
    if (it == addOn.names.end()) return std::nullopt;
    return it->second;
}

// Being on outweighs the order of apps. For target codex, with claude and hermes both naming the
// add-on but only hermes having it on, the source is hermes; with both off it is claude.
std::optional<AddOnApp> sourceFor(const status::AddOn& addOn, const AddOnApp& target) {
    std::vector<AddOnApp> candidates;
    for (const auto& app : AddOnApp::allCases())
        if (app != target && namesApp(addOn, app)) candidates.push_back(app);
    if (candidates.empty()) return std::nullopt;
    for (const auto& app : candidates)
        if (has(addOn, app)) return app;
    return candidates.front();
}

// The order of the tests matters. A name in the app itself comes first, so an add-on that is
// present but off is toggled, not copied over. Only a connected tool can be copied, and the
// closing reasons are reached when neither way is open.
SwitchOffer offer(const status::AddOn& addOn, const AddOnApp& app) {
    if (!app.isBuiltIn() || !switches(addOn)) return SwitchOffer::nothing("Switched in " + app.label + " itself");
    if (auto name = nameIn(addOn, app)) return SwitchOffer::toggle(has(addOn, app), *name);
    if (addOn.kind == "mcp")
        if (auto source = sourceFor(addOn, app))
            if (auto name = nameIn(addOn, *source)) return SwitchOffer::copy(*source, *name);
    if (has(addOn, app)) return SwitchOffer::nothing("Built into " + app.label);
    if (addOn.kind == "skill") return SwitchOffer::nothing(app.label + " doesn't have this skill");
    return SwitchOffer::nothing("Not in " + app.label);
}

// A toggle is requested only if it changes something: asking for on where it is already on gives
// none. A copy can only turn on, and uses the source's name both as the new name and in "from".
std::optional<AddOnSwitchRequest> switchRequest(const status::AddOn& addOn, const AddOnApp& app, bool on) {
    const SwitchOffer o = offer(addOn, app);
    if (o.kind == SwitchOffer::Kind::toggle && o.on != on) return AddOnSwitchRequest::make(app, addOn.kind, o.name, on);
    if (o.kind == SwitchOffer::Kind::copy && on)
        return AddOnSwitchRequest::make(app, addOn.kind, o.name, true, std::pair(*o.from, o.name));
    return std::nullopt;
}

// Every case but a copy gets the "Turn" wording, even where nothing can be switched, so ask only
// when switchRequest gives a request.
std::string switchQuestion(const status::AddOn& addOn, const AddOnApp& app, bool on) {
    const SwitchOffer o = offer(addOn, app);
    if (o.kind == SwitchOffer::Kind::copy && on)
        return "Copy " + addOn.name + " from " + o.from->label + " to " + app.label + "?";
    return std::string("Turn ") + (on ? "on" : "off") + " " + addOn.name + " for " + app.label + "?";
}

// One tool can appear several times, once for each app it could be copied to. Apps it was removed
// from are skipped, so a removal isn't reported as a gap.
std::vector<MissingServer> missingServers(const std::vector<status::AddOn>& addOns) {
    std::vector<std::pair<std::string, MissingServer>> found;
    for (const auto& a : addOns) {
        if (a.kind != "mcp") continue;
        for (const auto& app : AddOnApp::allCases()) {
            if (std::find(a.gone.begin(), a.gone.end(), app.rawValue) != a.gone.end()) continue;
            const SwitchOffer o = offer(a, app);
            if (o.kind == SwitchOffer::Kind::copy) found.emplace_back(platform::lowercased(a.name), MissingServer{a, app, *o.from});
        }
    }
    // The target outranks the name: "Zeta" missing in codex comes before "alpha" missing in
    // hermes. Names were lowered once while collecting, not at each comparison, and full ties keep
    // the input order.
    std::stable_sort(found.begin(), found.end(), [](const auto& x, const auto& y) {
        const size_t px = placeOf(x.second.target), py = placeOf(y.second.target);
        if (px != py) return px < py;
        return x.first < y.first;
    });
    std::vector<MissingServer> out;
    out.reserve(found.size());
    for (auto& [_, m] : found) out.push_back(std::move(m));
    return out;
}

// An add-on that is off is kept as long as the app names it. The rows point into `addOns` while
// sorting, so whole add-ons are copied only once, at the end.
std::vector<status::AddOn> held(const AddOnApp& app, std::string_view kind, const std::vector<status::AddOn>& addOns) {
    struct Row {
        bool has;
        std::string lowered;
        const status::AddOn* addOn;
    };
    std::vector<Row> rows;
    for (const auto& a : addOns) {
        if (a.kind != kind) continue;
        const bool on = has(a, app);
        if (on || namesApp(a, app)) rows.push_back({on, platform::lowercased(a.name), &a});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& x, const Row& y) {
        if (x.has != y.has) return x.has;
        return x.lowered < y.lowered;
    });
    std::vector<status::AddOn> out;
    out.reserve(rows.size());
    for (const auto& r : rows) out.push_back(*r.addOn);
    return out;
}

// The request is taken by value so that the coroutine owns it while suspended. `api` is only a
// reference and must outlive the awaitable, which does nothing until it is awaited; the same holds
// for switchAddOn.
asio::awaitable<platform::Result<SwitchAnswer, HubFailure>> previewSwitch(HubAPI& api, AddOnSwitchRequest request) {
    json::Ordered input = request.toJson();
    co_return co_await api.actionAs<SwitchAnswer>("addon.preview", std::move(input));
}

// Pass the hash from the plan that was previewed for this same request.
asio::awaitable<platform::Result<SwitchAnswer, HubFailure>> switchAddOn(HubAPI& api, AddOnSwitchRequest request,
                                                                      std::string hash, std::string clientId) {
    SwitchInput whole{std::move(request), std::move(hash), std::move(clientId)};
    json::Ordered input = whole.toJson();
    co_return co_await api.actionAs<SwitchAnswer>("addon.switch", std::move(input));
}

}  // namespace velto::kit
