#pragma once
// This Mac's permissions and what a screen does about one: nothing, ask, or send the user to Settings.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velto::kit {

enum class PermissionStatus { notAsked, allowed, refused, restricted };
enum class PermissionAction { nothing, ask, openSettings };

struct PermissionKind {
    enum Value { notifications, microphone, camera, screenRecording, accessibility, fullDiskAccess, loginItems };
    Value value = notifications;
    constexpr PermissionKind(Value v = notifications) : value(v) {}

    static const std::array<PermissionKind, 7> allCases;
    // Exact, case-sensitive.
    static std::optional<PermissionKind> fromRaw(std::string_view text);
    std::string_view rawValue() const;
    // Whether the system puts a question of its own; full disk access is granted in Settings.
    bool hasQuestion() const { return value != fullDiskAccess; }
    // The Settings page; for notifications "?id=" and the bundle identifier when one is given.
    std::string settingsURL(std::optional<std::string_view> bundleID) const;

    bool operator==(const PermissionKind&) const = default;
};

struct Permissions {
    static PermissionAction action(PermissionKind kind, PermissionStatus status);
    // "Allow" or "Open Settings", or none when there is nothing to do; no status counts as not asked.
    static std::optional<std::string_view> buttonTitle(PermissionKind kind, std::optional<PermissionStatus> status);
};

}  // namespace velto::kit
