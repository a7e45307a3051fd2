/*
 * Maps the settings panes to four sections and back, and sizes a sheet. A pane first goes through
 * tab, which folds bots into chats, and its tab then decides the section. The switches over
 * sections and the one in the constructor must agree with panes, or a pane would open a section
 * that doesn't list it.
 */
#include "VeltoKit/status/SettingsSection.h"

#include <algorithm>

namespace velto::kit::status {

// fromRaw searches this list, so a section left out of it could not be found by its title.
const std::array<SettingsSection, 4> SettingsSection::allCases{appearance, chats, workspace, system};

std::string_view SettingsSection::rawValue() const {
    switch (value) {
    case appearance: return "Appearance";
    case chats: return "Chats & bots";
    case workspace: return "Workspace";
    case system: return "System";
    }
    return "Appearance";
}

std::optional<SettingsSection> SettingsSection::fromRaw(std::string_view text) {
    // The title doubles as the raw value, so changing its wording also changes which texts are
    // recognised here.
    for (auto s : allCases)
        if (s.rawValue() == text) return s;
    return std::nullopt;
}

std::string_view SettingsSection::symbol() const {
    switch (value) {
    case appearance: return "circle.lefthalf.filled";
    case chats: return "bubble.left.and.bubble.right";
    case workspace: return "square.grid.2x2";
    case system: return "gearshape.2";
    }
    return "circle.lefthalf.filled";
}

// Each list needs at least one pane, since start takes the front without a check.
std::vector<SettingsPane> SettingsSection::panes() const {
    switch (value) {
    case appearance: return {SettingsPane::appearance};
    case chats: return {SettingsPane::chats, SettingsPane::notifications};
    case workspace: return {SettingsPane::modules, SettingsPane::shortcuts};
    case system: return {SettingsPane::updates, SettingsPane::backup, SettingsPane::advanced};
    }
    return {SettingsPane::appearance};
}

SettingsSection::SettingsSection(SettingsPane pane) {
    // The switch sees the tab, not the pane: bots arrives as chats and so lands in the chats
    // section. A value that matches no case leaves the member's default, appearance.
    switch (tab(pane).value) {
    case SettingsPane::appearance: value = appearance; break;
    case SettingsPane::notifications:
    case SettingsPane::chats:
    case SettingsPane::bots: value = chats; break;
    case SettingsPane::modules:
    case SettingsPane::shortcuts: value = workspace; break;
    case SettingsPane::updates:
    case SettingsPane::backup:
    case SettingsPane::advanced: value = system; break;
    }
}

SettingsPane SettingsSection::tab(SettingsPane pane) {
    return pane.value == SettingsPane::bots ? SettingsPane(SettingsPane::chats) : pane;
}

std::string_view SettingsSection::tabTitle(SettingsPane pane) {
    switch (pane.value) {
    case SettingsPane::appearance: return "Appearance";
    case SettingsPane::notifications: return "Notifications";
    case SettingsPane::chats:
    // Both names give one title because they share a tab.
    case SettingsPane::bots: return "Defaults & approvals";
    case SettingsPane::updates: return "Updates";
    case SettingsPane::backup: return "Backup";
    case SettingsPane::modules: return "Modules";
    case SettingsPane::shortcuts: return "Shortcuts";
    case SettingsPane::advanced: return "Setup";
    }
    return "Appearance";
}

double SheetFit::fit(double ideal, std::optional<double> space) {
    // Written as a negated comparison so that NaN, like zero and negative space, also gives the
    // ideal size.
    if (!space || !(*space > 0)) return ideal;
    // For an ideal of 600, a space of 500 gives 420, and a space of 350 gives 300 because 270 is
    // under the floor. The floor limits only the space's side, so an ideal of 250 stays 250.
    return std::min(ideal, std::max(*space - margin, floor));
}

}  // namespace velto::kit::status
