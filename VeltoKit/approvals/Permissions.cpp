/*
 * Turns a permission kind and its status into a raw name, a Settings link, the action a screen
 * takes and the button label for it. One table, indexed by the kind's enum value, supplies both
 * the names and the link parts. The label is worked out from the action, so the two cannot
 * disagree.
 */
#include "VeltoKit/approvals/Permissions.h"

namespace velto::kit {

namespace {

struct KindFacts {
    std::string_view raw;
    std::string_view settings;
};

constexpr std::string_view privacy = "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?";

// Rows must stay in the order of PermissionKind::Value, because lookups index by it: camera is 2
// and reads the third row. The second column is a whole link for notifications and login items,
// and only the part after `privacy` for the rest.
constexpr std::array<KindFacts, 7> facts{{
    {"notifications", "x-apple.systempreferences:com.apple.Notifications-Settings.extension"},
    {"microphone", "Privacy_Microphone"},
    {"camera", "Privacy_Camera"},
    {"screenRecording", "Privacy_ScreenCapture"},
    {"accessibility", "Privacy_Accessibility"},
    {"fullDiskAccess", "Privacy_AllFiles"},
    {"loginItems", "x-apple.systempreferences:com.apple.LoginItems-Settings.extension"},
}};

}  // namespace

const std::array<PermissionKind, 7> PermissionKind::allCases{
    notifications, microphone, camera, screenRecording, accessibility, fullDiskAccess, loginItems};

std::optional<PermissionKind> PermissionKind::fromRaw(std::string_view text) {
    // Empty or unknown text equals no row's name and gives none.
    for (auto kind : allCases)
        if (kind.rawValue() == text) return kind;
    return std::nullopt;
}

std::string_view PermissionKind::rawValue() const { return facts[value].raw; }

std::string PermissionKind::settingsURL(std::optional<std::string_view> bundleID) const {
    switch (value) {
    case notifications: {
        std::string link(facts[value].settings);
        if (bundleID) link += "?id=" + std::string(*bundleID);
        return link;
    }
    case loginItems: return std::string(facts[value].settings);
    // Camera becomes `privacy` followed by "Privacy_Camera"; a bundle identifier is ignored here.
    default: return std::string(privacy) + std::string(facts[value].settings);
    }
}

PermissionAction Permissions::action(PermissionKind kind, PermissionStatus status) {
    switch (status) {
    case PermissionStatus::notAsked:
        return kind == PermissionKind::fullDiskAccess ? PermissionAction::openSettings : PermissionAction::ask;
    case PermissionStatus::refused: return PermissionAction::openSettings;
    case PermissionStatus::allowed:
    case PermissionStatus::restricted: return PermissionAction::nothing;
    }
    return PermissionAction::nothing;
}

std::optional<std::string_view> Permissions::buttonTitle(PermissionKind kind, std::optional<PermissionStatus> status) {
    switch (action(kind, status.value_or(PermissionStatus::notAsked))) {
    case PermissionAction::ask: return "Allow";
    case PermissionAction::openSettings: return "Open Settings";
    case PermissionAction::nothing: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace velto::kit
