/*
 * Words the login item for the settings: the state's name, the note under the switch and the
 * switch's position each follow from the values passed in, with nothing kept between calls.
 */
#include "VeltoConnect/agents/LaunchAtLogin.h"

namespace velto::connect {

namespace {
constexpr std::string_view addItYourself = "Couldn't change this. Add it to your desktop's autostart folder.";
}

std::string_view name(LaunchAtLogin state) {
    switch (state) {
        case LaunchAtLogin::on: return "on";
        case LaunchAtLogin::onByInstaller: return "onByInstaller";
        case LaunchAtLogin::needsApproval: return "needsApproval";
        case LaunchAtLogin::off: return "off";
        case LaunchAtLogin::unavailable: return "unavailable";
    }
    return "off";
}

std::optional<LaunchNote> launchNote(LaunchAtLogin state, bool failed, bool needsApplications) {
    // The order sets the priority: a misplaced copy hides a failed change, and a failed change
    // hides the state's own note, so even a state of on gets a note after a failure.
    if (needsApplications) return LaunchNote{"Drag Velto Connect into Applications, then open it from there.", false};
    if (failed) return LaunchNote{std::string(addItYourself), true};
    switch (state) {
        case LaunchAtLogin::on: return std::nullopt;
        case LaunchAtLogin::onByInstaller: return LaunchNote{"Already set up when Velto Connect was installed.", false};
        case LaunchAtLogin::needsApproval: return LaunchNote{"Allow it in your desktop's autostart folder.", true};
        case LaunchAtLogin::off: return LaunchNote{"It will only run when you open it.", false};
        case LaunchAtLogin::unavailable: return LaunchNote{std::string(addItYourself), true};
    }
    return std::nullopt;
}

bool launchSwitchOn(LaunchAtLogin state) {
    // Waiting for approval shows as on, although its note still asks the user to act.
    return state == LaunchAtLogin::on || state == LaunchAtLogin::onByInstaller || state == LaunchAtLogin::needsApproval;
}

}  // namespace velto::connect
