/*
 * Reads and writes the list of optional modules and decides which of them, and which of their
 * pages, an app shows. ModuleGate::make combines the module list with the hub's switch settings;
 * the gate then finds the module that owns a page and asks isOn about its id. The gate leans
 * towards showing: a page or module it can't place counts as on.
 */
#include "VeltoKit/foundation/Modules.h"

#include <algorithm>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

HubModule::Pages HubModule::Pages::read(const Obj& o) {
    // A missing list becomes empty, meaning the module has no page in that app.
    return Pages{o.lenient<std::vector<std::string>>("mac", {}), o.lenient<std::vector<std::string>>("phone", {}),
                 o.lenient<std::vector<std::string>>("web", {})};
}

Ordered HubModule::Pages::toJson() const {
    Ordered out = Ordered::object();
    out["mac"] = mac;
    out["phone"] = phone;
    out["web"] = web;
    return out;
}

HubModule HubModule::read(const Obj& o) {
    HubModule m;
    m.id = o.required<std::string>("id");
    m.name = o.required<std::string>("name");
    m.description = o.required<std::string>("description");
    m.on = o.required<bool>("on");
    m.defaultOn = o.required<bool>("defaultOn");
    // The pages object itself must be there, even though each list inside it has a fallback.
    m.pages = o.required<Pages>("pages");
    m.settingsGroup = o.optional<std::string>("settingsGroup");
    return m;
}

Ordered HubModule::toJson() const {
    Ordered out = Ordered::object();
    out["id"] = id;
    out["name"] = name;
    out["description"] = description;
    out["on"] = on;
    out["defaultOn"] = defaultOn;
    out["pages"] = pages.toJson();
    platform::json::putOptional(out, "settingsGroup", settingsGroup);
    return out;
}

const HubModules& HubModules::builtIn() {
    // Page lists are in the order mac, phone, web, so job-search has a page only on the mac and tv
    // only on the phone. All three start switched off.
    static const HubModules list{{
        HubModule{"job-search", "Job Search", "", false, false, {{"jobs"}, {}, {}}, std::nullopt},
        HubModule{"money", "Money", "", false, false, {{"money"}, {"money"}, {"money"}}, std::nullopt},
        HubModule{"tv", "TV guide", "", false, false, {{}, {"tv"}, {}}, std::nullopt},
    }};
    return list;
}

HubModules HubModules::read(const Obj& o) { return HubModules{o.lenientList<HubModule>("modules")}; }

Ordered HubModules::toJson() const {
    Ordered out = Ordered::object();
    Ordered list = Ordered::array();
    for (const auto& m : modules) list.push_back(m.toJson());
    out["modules"] = std::move(list);
    return out;
}

ModuleGate ModuleGate::make(const std::optional<HubModules>& modules, const std::optional<HubSettings>& settings) {
    ModuleGate gate;
    // Without a list the gate's modules stay empty, and isOn then answers true for everything.
    if (modules) gate.modules = modules->modules;
    if (settings) {
        for (const auto& s : settings->settings) {
            if (s.scope != "hub" || s.unknown || !s.key.starts_with("modules.")) continue;
            gate.switches.insert_or_assign(s.key, s.value);
        }
    }
    return gate;
}

bool ModuleGate::isOn(const std::string& id) const {
    if (modules.empty()) return true;
    auto it = std::find_if(modules.begin(), modules.end(), [&](const HubModule& m) { return m.id == id; });
    // This comes before the switches, so a switch for a module that isn't listed has no effect.
    if (it == modules.end()) return true;
    // A switch overrides the module's own flag, and only the exact text "true" turns it on:
    // "modules.money" set to "True" means off, even if the module says on.
    if (auto s = switches.find("modules." + id); s != switches.end()) return s->second == "true";
    return it->on;
}

std::optional<HubModule> ModuleGate::module(const std::string& page, ModuleApp app) const {
    for (const auto& m : modules) {
        const auto& list = app == ModuleApp::mac ? m.pages.mac : app == ModuleApp::phone ? m.pages.phone : m.pages.web;
        // The first module in list order that names the page owns it, should two name the same
        // one.
        if (std::find(list.begin(), list.end(), page) != list.end()) return m;
    }
    return std::nullopt;
}

bool ModuleGate::shows(const std::string& page, ModuleApp app) const {
    auto m = module(page, app);
    // A page that no module claims is an ordinary page and is shown.
    return !m || isOn(m->id);
}

std::optional<std::string> ModuleGate::offWords(const std::string& page, ModuleApp app) const {
    auto m = module(page, app);
    // The same test as in shows, so there are words exactly when the page is hidden.
    if (!m || isOn(m->id)) return std::nullopt;
    return m->offWords();
}

}  // namespace velto::kit
