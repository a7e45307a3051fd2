#pragma once
// The hub's optional modules (money, job search, a TV guide) and the gate that says which are on.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/HubSettings.h"

namespace velto::kit {

struct HubModule {
    struct Pages {
        std::vector<std::string> mac;
        std::vector<std::string> phone;
        std::vector<std::string> web;

        static Pages read(const platform::json::Obj& o);
        platform::json::Ordered toJson() const;
        bool operator==(const Pages&) const = default;
    };

    std::string id;
    std::string name;
    std::string description;
    bool on = false;
    bool defaultOn = false;
    Pages pages;
    std::optional<std::string> settingsGroup;

    // "modules." and the id: the hub setting that switches the module.
    std::string settingKey() const { return "modules." + id; }
    std::string offWords() const { return name + " is turned off in Settings"; }

    static HubModule read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const HubModule&) const = default;
};

struct HubModules {
    std::vector<HubModule> modules;

    // The list used before the hub has been read.
    static const HubModules& builtIn();

    static HubModules read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const HubModules&) const = default;
};

enum class ModuleApp { mac, phone, web };

struct ModuleGate {
    std::vector<HubModule> modules;
    std::map<std::string, std::string> switches;

    // The hub's own settings (scope "hub", known) whose key begins with "modules." switch modules; a
    // later one of the same key wins.
    static ModuleGate make(const std::optional<HubModules>& modules, const std::optional<HubSettings>& settings);

    // A module the gate doesn't know, or any module while the list is empty, counts as on.
    bool isOn(const std::string& id) const;
    std::optional<HubModule> module(const std::string& page, ModuleApp app) const;
    bool shows(const std::string& page, ModuleApp app) const;
    std::optional<std::string> offWords(const std::string& page, ModuleApp app) const;

    bool operator==(const ModuleGate&) const = default;
};

}  // namespace velto::kit
