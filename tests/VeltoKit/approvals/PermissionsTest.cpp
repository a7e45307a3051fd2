/*
 * Tables permission kinds against statuses and checks the action and button title that come out,
 * then checks settings links, raw-value lookup and which kinds have a question. Nothing is shared
 * between the two tests; both only compare results of direct calls.
 */
#include <gtest/gtest.h>

#include "VeltoKit/approvals/Permissions.h"

using namespace velto::kit;

// Action and title are checked side by side: wherever the action is nothing, the title is nullopt,
// so no button text is expected.
TEST(Permissions, ActionsAndTitlesAgree) {
    using S = PermissionStatus;
    using A = PermissionAction;
    struct Case {
        PermissionKind kind;
        std::optional<S> status;
        A action;
        std::optional<std::string_view> title;
    } cases[] = {
        {PermissionKind::fullDiskAccess, S::notAsked, A::openSettings, "Open Settings"},
        {PermissionKind::fullDiskAccess, std::nullopt, A::openSettings, "Open Settings"},
        {PermissionKind::camera, S::restricted, A::nothing, std::nullopt},
        {PermissionKind::notifications, std::nullopt, A::ask, "Allow"},
        {PermissionKind::notifications, S::notAsked, A::ask, "Allow"},
        {PermissionKind::notifications, S::allowed, A::nothing, std::nullopt},
        {PermissionKind::microphone, S::refused, A::openSettings, "Open Settings"},
    };
    for (const auto& c : cases) {
        // The action needs a definite status, so an unknown one is passed as notAsked, while the
        // title takes the optional as it is.
        EXPECT_EQ(Permissions::action(c.kind, c.status.value_or(S::notAsked)), c.action) << c.kind.rawValue();
        EXPECT_EQ(Permissions::buttonTitle(c.kind, c.status), c.title) << c.kind.rawValue();
    }
}

TEST(Permissions, KindsAndLinks) {
    // An empty id still adds "?id=", unlike nullopt, which leaves the query out.
    EXPECT_EQ(PermissionKind(PermissionKind::notifications).settingsURL(""),
              "x-apple.systempreferences:com.apple.Notifications-Settings.extension?id=");
    EXPECT_EQ(PermissionKind(PermissionKind::notifications).settingsURL(std::nullopt),
              "x-apple.systempreferences:com.apple.Notifications-Settings.extension");
    // The app id plays no part in the microphone link.
    EXPECT_EQ(PermissionKind(PermissionKind::microphone).settingsURL("com.example.app"),
              "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?Privacy_Microphone");
    EXPECT_EQ(PermissionKind::fromRaw("fullDiskAccess"), PermissionKind::fullDiskAccess);
    // Raw values match by exact letter case.
    EXPECT_FALSE(PermissionKind::fromRaw("FullDiskAccess"));
    EXPECT_FALSE(PermissionKind(PermissionKind::fullDiskAccess).hasQuestion());
    EXPECT_TRUE(PermissionKind(PermissionKind::loginItems).hasQuestion());
}
