/*
 * Turns a settings pane into its words and text back into a pane, using one table whose rows are
 * found by the pane's enum value. Text has to match exactly, and a lookup that finds nothing gives
 * an empty optional, except for a saved choice, which falls back to appearance. The groups that
 * links name come from a table of their own.
 */
#include "VeltoKit/discovery/SettingsPane.h"

namespace velto::kit {

namespace {

struct PaneFacts {
    std::string_view raw;
    std::string_view title;
    std::vector<std::string_view> further;
};

const std::array<PaneFacts, 9>& facts() {
    // Row n belongs to the enumerator with value n, because rawValue() and title() index by it
    // without a check. A pane added or moved in the enum needs the same change here and in
    // allCases.
    static const std::array<PaneFacts, 9> table{{
        {"appearance", "Appearance", {"sidebar"}},
        {"notifications", "Notifications", {}},
        {"chats", "Chats & Voice", {"new-chats", "voice"}},
        {"bots", "Bots", {"bot-tools"}},
        {"updates", "Updates", {}},
        {"backup", "Backup", {}},
        {"modules", "Modules", {}},
        {"shortcuts", "Shortcuts", {}},
        {"advanced", "Advanced", {"velto", "computers"}},
    }};
    return table;
}

}  // namespace

const std::array<SettingsPane, 9> SettingsPane::allCases{appearance, notifications, chats,     bots,    updates,
                                                         backup,     modules,       shortcuts, advanced};

std::string_view SettingsPane::rawValue() const { return facts()[value].raw; }
std::string_view SettingsPane::title() const { return facts()[value].title; }

std::optional<SettingsPane> SettingsPane::fromRaw(std::string_view text) {
    for (auto pane : allCases)
        if (pane.rawValue() == text) return pane;
    return std::nullopt;
}

std::optional<SettingsPane> SettingsPane::fromSlug(std::string_view text) {
    for (auto pane : allCases) {
        if (pane.rawValue() == text) return pane;
        // "voice" is no pane's raw value, so it is found here, in the third row, and gives chats.
        for (auto slug : facts()[pane.value].further)
            if (slug == text) return pane;
    }
    return std::nullopt;
}

SettingsPane SettingsPane::fromSaved(std::optional<std::string_view> text) {
    if (!text) return appearance;
    // Asking fromRaw() first lets a raw value win even over an equal further slug of an earlier
    // pane.
    if (auto pane = fromRaw(*text)) return *pane;
    return fromSlug(*text).value_or(appearance);
}

const std::array<SettingsPane::Group, 13>& SettingsPane::groups() {
    // Each of these slugs is one that fromSlug() resolves, but not the reverse: "sidebar" and
    // "voice" have no group.
    static const std::array<Group, 13> table{{
        {"appearance", "Appearance"},
        {"notifications", "Notifications"},
        {"chats", "Chats & Voice"},
        {"bots", "Bots"},
        {"updates", "Updates"},
        {"backup", "Backup"},
        {"modules", "Modules"},
        {"shortcuts", "Shortcuts"},
        {"advanced", "Advanced"},
        {"velto", "Advanced"},
        {"computers", "Devices"},
        {"new-chats", "New chats start with"},
        {"bot-tools", "What bots may do"},
    }};
    return table;
}

}  // namespace velto::kit
