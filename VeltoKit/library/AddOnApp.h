#pragma once
// The apps that add-ons belong to (the three assistants' apps and any other an add-on names), and the
// state of one add-on in one app. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/status/StatusRows.h"

namespace velto::kit {

struct AddOnApp {
    std::string rawValue;  // "claude", "codex", "hermes" or any other app's identifier
    std::string label;

    static const AddOnApp& claude();
    static const AddOnApp& codex();
    static const AddOnApp& hermes();
    // claude, codex, hermes: the order of apps everywhere.
    static const std::vector<AddOnApp>& allCases();

    // Without a label, the built-in app's own, else the identifier with its first character upper-cased.
    static AddOnApp make(std::string_view rawValue, std::optional<std::string> label = std::nullopt);
    // The built-in app of the bot's provider; none for any other bot.
    static std::optional<AddOnApp> of(const BotID& bot);
    // The built-in apps, then every other app the add-ons' tables name, by code point.
    static std::vector<AddOnApp> all(const std::vector<status::AddOn>& addOns);

    const std::string& id() const { return rawValue; }
    // Equal to a built-in value in both fields.
    bool isBuiltIn() const;
    BotID bot() const { return BotID::fromRaw(rawValue); }

    bool operator==(const AddOnApp&) const = default;
    auto operator<=>(const AddOnApp&) const = default;
};

enum class AddOnAppState { has, off, gone, wanted, none };
// "Installed", "Installed, turned off", "Removed", "Wanted but missing", "Not used".
std::string_view words(AddOnAppState state);

// skill, plugin, mcp, tool.
const std::vector<std::string>& addOnKindOrder();
// "Skills", "Plugins", "Connected tools", "Tools"; any other kind as it is.
std::string kindLabel(std::string_view kind);

// There and on in the app: a built-in app's flag, else "on" among the app's state words.
bool has(const status::AddOn& addOn, const AddOnApp& app);
AddOnAppState state(const status::AddOn& addOn, const AddOnApp& app);
// How many built-in apps have it (0 to 3).
int reach(const status::AddOn& addOn);
// The built-in apps that want it and lack it, not counting those where it was removed.
std::vector<AddOnApp> wantedIn(const status::AddOn& addOn);
// The four known kinds, then the others the add-ons have, in first-seen order.
std::vector<std::string> addOnKinds(const std::vector<status::AddOn>& addOns);
// The name made plain (a connected tool's as a tool), else "Unnamed tool" or "Unnamed skill".
std::string title(const status::AddOn& addOn);

}  // namespace velto::kit

template <>
struct std::hash<velto::kit::AddOnApp> {
    size_t operator()(const velto::kit::AddOnApp& app) const noexcept {
        return std::hash<std::string>{}(app.rawValue) * 31 + std::hash<std::string>{}(app.label);
    }
};
