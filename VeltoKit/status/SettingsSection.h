#pragma once
// The four sections of the settings screen with their panes, and the rule that fits a sheet into the
// space that holds it.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "VeltoKit/discovery/SettingsPane.h"

namespace velto::kit::status {

struct SettingsSection {
    enum Value { appearance, chats, workspace, system };
    Value value = appearance;
    constexpr SettingsSection(Value v = appearance) : value(v) {}

    static const std::array<SettingsSection, 4> allCases;

    // "Appearance", "Chats & bots", "Workspace", "System": the raw value is the title.
    std::string_view rawValue() const;
    std::string_view title() const { return rawValue(); }
    static std::optional<SettingsSection> fromRaw(std::string_view text);
    // A name of the platform's symbol set.
    std::string_view symbol() const;
    // The first is the start pane. The bots pane is in none: it shows within the chats tab.
    std::vector<SettingsPane> panes() const;
    SettingsPane start() const { return panes().front(); }

    // The section holding the pane's tab.
    explicit SettingsSection(SettingsPane pane);
    // Bots shows in the chats tab; every other pane is its own tab.
    static SettingsPane tab(SettingsPane pane);
    static std::string_view tabTitle(SettingsPane pane);

    bool operator==(const SettingsSection&) const = default;
};

namespace SheetFit {
inline constexpr double margin = 80;
inline constexpr double floor = 300;
// The ideal size while it fits with the margin, else the space less the margin, never below the floor.
double fit(double ideal, std::optional<double> space);
}  // namespace SheetFit

}  // namespace velto::kit::status
