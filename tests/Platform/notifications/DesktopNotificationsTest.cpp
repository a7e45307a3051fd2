#include <cstdlib>

#include <gtest/gtest.h>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/notifications/Notifications.h"
#include "tests/fakes/FakeNotificationServer.h"
#include "tests/support/bus/PrivateBus.h"

namespace velto::platform {
namespace {

using test::FakeNotificationServer;

const std::vector<NotificationCategory> categories{
    {"yesno", {{"option.0", "Yes", NotificationAction::Style::plain}, {"option.1", "No", NotificationAction::Style::plain}}},
    {"approve", {{"approve", "Approve", NotificationAction::Style::approve}, {"deny", "Deny", NotificationAction::Style::deny}}},
};

// Each test runs in its own process: the session bus is read once per process.
struct BusRig {
    test::PrivateBus bus;
    MainLoop loop;
    std::unique_ptr<FakeNotificationServer> server;
    std::unique_ptr<Notifications> notifications;

    explicit BusRig(bool withServer, bool markup = true) {
        EXPECT_TRUE(bus.running()) << bus.problem();
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
        if (withServer) {
            server = std::make_unique<FakeNotificationServer>(bus.address(), markup);
            EXPECT_TRUE(server->ready());
        }
        notifications = desktopNotifications(loop.executor(), "Velto", "/opt/velto/Resources");
        notifications->setCategories(categories);
    }
};

TEST(DesktopNotifications, ShowsEscapedTextButtonsAndSoundHints) {
    BusRig rig(true);
    struct Case {
        NotificationPost post;
        const char* summary;
        const char* body;
        std::vector<std::string> actions;
        std::map<std::string, std::string> hints;
    };
    const Case cases[] = {
        {{"n1", "Ada & Bo <b>", "Release?", "See <a href=\"file:///etc/passwd\">this</a>", "yesno", "{}",
          NotificationSound::named("Velto-bell.caf")},
         "Ada &amp; Bo &lt;b&gt;",
         "Release?\nSee &lt;a href=\"file:///etc/passwd\"&gt;this&lt;/a&gt;",
         {"default", "Open", "option.0", "Yes", "option.1", "No"},
         {{"sound-file", "/opt/velto/Resources/Velto-bell.caf"}}},
        {{"n2", "Done", "", "All good", "", "{}", NotificationSound::standard()},
         "Done", "All good", {"default", "Open"}, {{"sound-name", "message-new-instant"}}},
        {{"n3", "Quiet", "Only a subtitle", "", "approve", "{}", NotificationSound::silent()},
         "Quiet", "Only a subtitle", {"default", "Open", "approve", "Approve", "deny", "Deny"},
         {{"suppress-sound", "true"}}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(rig.notifications->post(c.post)) << c.post.id;
        const auto shown = rig.server->shown().back();
        EXPECT_EQ(shown.summary, c.summary);
        EXPECT_EQ(shown.body, c.body);
        EXPECT_EQ(shown.actions, c.actions);
        for (const auto& [key, value] : c.hints) EXPECT_EQ(shown.hints.count(key) ? shown.hints.at(key) : "", value) << key;
        EXPECT_EQ(shown.hints.count("sound-file") + shown.hints.count("sound-name") + shown.hints.count("suppress-sound"), 1u);
    }
    EXPECT_EQ(rig.notifications->delivered().size(), 3u);
}

TEST(DesktopNotifications, PlainTextWhereTheServiceReadsNoMarkup) {
    BusRig rig(true, false);
    ASSERT_TRUE(rig.notifications->post({"n1", "A & B", "", "<i>x</i>", "", "{}", NotificationSound::silent()}));
    EXPECT_EQ(rig.server->shown().back().summary, "A & B");
    EXPECT_EQ(rig.server->shown().back().body, "<i>x</i>");
}

TEST(DesktopNotifications, PressesReachTheLoopAndClosedOnesDrop) {
    BusRig rig(true);
    std::vector<NotificationPress> presses;
    rig.notifications->onPress([&](NotificationPress p) { presses.push_back(std::move(p)); });
    ASSERT_TRUE(rig.notifications->post({"n1", "Q", "", "", "yesno", R"({"message":"m1"})", {}}));
    ASSERT_TRUE(rig.notifications->post({"n2", "A", "", "", "approve", R"({"message":"m2"})", {}}));
    ASSERT_TRUE(rig.notifications->post({"n3", "B", "", "", "", "{}", {}}));
    const auto ids = rig.server->shown();
    ASSERT_EQ(ids.size(), 3u);

    rig.server->invoke(ids[0].id, "option.1");
    ASSERT_TRUE(rig.loop.runUntil([&] { return !presses.empty(); }));
    EXPECT_EQ(presses[0], (NotificationPress{"n1", "option.1", std::nullopt, R"({"message":"m1"})"}));
    ASSERT_TRUE(rig.loop.runUntil([&] { return rig.notifications->delivered().size() == 2; }));

    rig.server->dismiss(ids[1].id);  // the person closed it
    ASSERT_TRUE(rig.loop.runUntil([&] { return rig.notifications->delivered().size() == 1; }));
    EXPECT_EQ(rig.notifications->delivered()[0].id, "n3");

    rig.notifications->remove({"n3", "unknown"});
    EXPECT_TRUE(rig.notifications->delivered().empty());
    EXPECT_EQ(rig.server->closed(), std::vector<std::uint32_t>{ids[2].id});
    EXPECT_EQ(presses.size(), 1u);
}

TEST(DesktopNotifications, NoServiceIsSaidPlainly) {
    {
        BusRig rig(false);
        const auto posted = rig.notifications->post({"n1", "Q", "", "", "", "{}", {}});
        ASSERT_FALSE(posted);
        EXPECT_EQ(posted.error(), "Notifications can't be shown: no notification service answers on the session bus.");
        EXPECT_TRUE(rig.notifications->delivered().empty());
    }
}

TEST(DesktopNotifications, NoBusIsSaidPlainly) {
    test::TempDir dir;
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir.path() / "nobus").string()).c_str(), 1);
    MainLoop loop;
    auto notifications = desktopNotifications(loop.executor(), "Velto", "/r");
    const auto posted = notifications->post({"n1", "Q", "", "", "", "{}", {}});
    ASSERT_FALSE(posted);
    EXPECT_EQ(posted.error(),
              "Notifications can't be shown: no session bus answers, so there is no desktop notification service.");
}

TEST(NotificationRecorder, KeepsPostsAndPlaysOnlyOfferedPresses) {
    NotificationRecorder r;
    r.setCategories(categories);
    std::vector<NotificationPress> presses;
    r.onPress([&](NotificationPress p) { presses.push_back(std::move(p)); });
    ASSERT_TRUE(r.post({"n1", "Q", "", "", "yesno", "{\"a\":1}", {}}));
    EXPECT_FALSE(r.press("n1", "approve"));
    EXPECT_FALSE(r.press("n9", "option.0"));
    EXPECT_TRUE(r.press("n1", "option.0"));
    EXPECT_TRUE(r.press("n1", "default"));
    EXPECT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].payload, "{\"a\":1}");
    r.remove({"n1"});
    EXPECT_TRUE(r.delivered().empty());
    r.failWith = "no";
    EXPECT_FALSE(r.post({"n2", "Q", "", "", "", "{}", {}}));
}

}  // namespace
}  // namespace velto::platform
