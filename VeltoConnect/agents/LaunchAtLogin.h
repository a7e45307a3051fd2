#pragma once
// The application's login item: its state, and the note under its switch.

#include <optional>
#include <string>
#include <string_view>

namespace velto::connect {

enum class LaunchAtLogin { on, onByInstaller, needsApproval, off, unavailable };

std::string_view name(LaunchAtLogin state);

struct LaunchNote {
    std::string text;
    // The note opens the login items when pressed.
    bool opensSettings = false;
    bool operator==(const LaunchNote&) const = default;
};

// The note for a state, after a failed change, or for a copy outside the Applications folder (which wins).
std::optional<LaunchNote> launchNote(LaunchAtLogin state, bool failed, bool needsApplications);

// The switch shows on for these states.
bool launchSwitchOn(LaunchAtLogin state);

}  // namespace velto::connect
