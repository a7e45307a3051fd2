/*
 * Runs the desktop notifications against a fake notification service on a private session bus, so
 * posts, presses and closes travel as real bus messages. BusRig joins the bus, loop, clock, fake
 * service and the object under test; its post runs the loop until the outcome is in. What the fake
 * has shown or closed is then compared with what delivered still lists. Other tests cover a second
 * client that forges signals, a service that is replaced, silent or absent, a bus that can't be
 * reached, and the in-memory NotificationRecorder.
 */
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/notifications/Notifications.h"
#include "tests/fakes/FakeNotificationServer.h"
#include "tests/support/bus/BusPeer.h"
#include "tests/support/bus/PrivateBus.h"

namespace velto::platform {
namespace {

using test::FakeNotificationServer;

// The three sets cover plain choices, an approval and a typed reply. Posts pick one by its id, and
// an empty id gives no buttons beyond the default one.
const std::vector<NotificationCategory> categories{
    {"yesno", {{"option.0", "Yes", NotificationAction::Style::plain}, {"option.1", "No", NotificationAction::Style::plain}}},
    {"approve", {{"approve", "Approve", NotificationAction::Style::approve}, {"deny", "Deny", NotificationAction::Style::deny}}},
    {"reply", {{"reply", "Reply", NotificationAction::Style::text}}},
};

using Posted = Result<Done, std::string>;

// Members are destroyed from the last to the first, so the notifications go while the loop, clock
// and bus they use are still there.
struct BusRig {
    test::PrivateBus bus;
    MainLoop loop;
    ManualClock clock{loop, Date{0}};
    std::unique_ptr<FakeNotificationServer> server;
    std::unique_ptr<Notifications> notifications;

    // The service is up and ready before the notifications are made, so the first post can find
    // it. With answers off it is on the bus but leaves calls unanswered. A constructor can't use
    // ASSERT, so a failed setup is recorded and the test goes on.
    explicit BusRig(bool withServer, bool markup = true, bool answers = true) {
        EXPECT_TRUE(bus.running()) << bus.problem();
        if (withServer) {
            server = std::make_unique<FakeNotificationServer>(bus.address(), markup, answers);
            EXPECT_TRUE(server->ready());
        }
        // The bus address is passed in as an environment of its own, which keeps the tests off the
        // session bus of the desktop they run on.
        notifications = desktopNotifications(loop, clock, {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}}, "Velto",
                                              "/opt/velto/Resources");
        notifications->setCategories(categories);
    }

    Posted post(NotificationPost n) {
        std::optional<Posted> outcome;
        notifications->post(std::move(n), [&](Posted r) { outcome = std::move(r); });
        EXPECT_TRUE(loop.runUntil([&] { return outcome.has_value(); }));
        // If the loop gives up before an outcome comes, the caller gets an error to check instead
        // of an empty optional.
        return outcome.value_or(std::string("no outcome"));
    }
};

TEST(DesktopNotifications, ShowsPlainTitlesEscapedBodiesButtonsAndSoundHints) {
    BusRig rig(true);
    struct Case {
        NotificationPost post;
        const char* summary;
        const char* body;
        std::vector<std::string> actions;
        // Only the hints the row cares about; the count of sound hints is checked for every row.
        std::map<std::string, std::string> hints;
    };
    // In the first row the title goes out as it is, while the body has its angle brackets escaped.
    // Subtitle and body are joined by a line break, and when either is empty there is no break. A
    // named sound becomes a path in the resources folder given to the rig.
    const Case cases[] = {
        {{"n1", "Tom & Jerry <3", "Release?", "See <a href=\"file:///etc/passwd\">this</a>", "yesno", "{}",
          NotificationSound::named("Velto-bell.caf")},
         "Tom & Jerry <3",
         "Release?\nSee &lt;a href=\"file:///etc/passwd\"&gt;this&lt;/a&gt;",
         {"default", "Open", "option.0", "Yes", "option.1", "No"},
         {{"sound-file", "/opt/velto/Resources/Velto-bell.caf"}}},
        {{"n2", "Done", "", "All good", "", "{}", NotificationSound::standard()},
         "Done", "All good", {"default", "Open"}, {{"sound-name", "message-new-instant"}}},
        {{"n3", "Quiet", "Only a subtitle", "", "approve", "{}", NotificationSound::silent()},
         "Quiet", "Only a subtitle", {"default", "Open", "approve", "Approve", "deny", "Deny"},
         {{"suppress-sound", "true"}}},
        // No typed words come back from the desktop: the question opens its item instead.
        {{"n4", "Ada asks", "", "Which branch?", "reply", "{}", NotificationSound::silent()},
         "Ada asks", "Which branch?", {"default", "Open"}, {}},
        // Bytes that aren't UTF-8 would make the bus refuse the whole message.
        {{"n5", "Caf\xe9 \xff", "", "bad \xc3( end", "", "{}", NotificationSound::silent()},
         "Caf\uFFFD \uFFFD", "bad \uFFFD( end", {"default", "Open"}, {}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(rig.post(c.post)) << c.post.id;
        // Each post waits for its outcome, so the last one shown belongs to this row.
        const auto shown = rig.server->shown().back();
        EXPECT_EQ(shown.summary, c.summary);
        EXPECT_EQ(shown.body, c.body);
        EXPECT_EQ(shown.actions, c.actions);
        // A missing hint reads as empty text, so it fails the comparison instead of throwing.
        for (const auto& [key, value] : c.hints) EXPECT_EQ(shown.hints.count(key) ? shown.hints.at(key) : "", value) << key;
        // Exactly one sound hint goes out with each post, also in the rows that list none.
        EXPECT_EQ(shown.hints.count("sound-file") + shown.hints.count("sound-name") + shown.hints.count("suppress-sound"), 1u);
    }
    // The ids all differ, so nothing was replaced and each row is still listed.
    EXPECT_EQ(rig.notifications->delivered().size(), std::size(cases));
}

TEST(DesktopNotifications, PlainTextWhereTheServiceReadsNoMarkup) {
    // The second argument makes the service one that reads no markup. Escaping the body there
    // would put "&lt;i&gt;" in front of the person.
    BusRig rig(true, false);
    ASSERT_TRUE(rig.post({"n1", "A & B", "", "<i>x</i>", "", "{}", NotificationSound::silent()}));
    EXPECT_EQ(rig.server->shown().back().summary, "A & B");
    EXPECT_EQ(rig.server->shown().back().body, "<i>x</i>");
}

TEST(DesktopNotifications, ASecondPostOfAnIdReplacesTheFirst) {
    BusRig rig(true);
    ASSERT_TRUE(rig.post({"n1", "One", "", "", "", R"({"v":1})", {}}));
    ASSERT_TRUE(rig.post({"n1", "Two", "", "", "", R"({"v":2})", {}}));
    const auto shown = rig.server->shown();
    ASSERT_EQ(shown.size(), 2u);
    // Both posts were shown under the same number, so the second took the place of the first on
    // screen. Only the newer payload is kept.
    EXPECT_EQ(shown[1].id, shown[0].id);
    EXPECT_EQ(rig.notifications->delivered(), (std::vector<DeliveredNotification>{{"n1", R"({"v":2})"}}));
}

TEST(DesktopNotifications, PressesReachTheLoopAndClosedOnesDrop) {
    BusRig rig(true);
    std::vector<NotificationPress> presses;
    rig.notifications->onPress([&](NotificationPress p) { presses.push_back(std::move(p)); });
    ASSERT_TRUE(rig.post({"n1", "Q", "", "", "yesno", R"({"message":"m1"})", {}}));
    ASSERT_TRUE(rig.post({"n2", "A", "", "", "approve", R"({"message":"m2"})", {}}));
    ASSERT_TRUE(rig.post({"n3", "B", "", "", "", "{}", {}}));
    const auto ids = rig.server->shown();
    ASSERT_EQ(ids.size(), 3u);

    rig.server->invoke(ids[0].id, "option.1");
    ASSERT_TRUE(rig.loop.runUntil([&] { return !presses.empty(); }));
    // The payload is the one posted with n1: the service is told only the number and the action,
    // and the rest is looked up.
    EXPECT_EQ(presses[0], (NotificationPress{"n1", "option.1", std::nullopt, R"({"message":"m1"})"}));
    // A press also ends its notification, so three listed become two.
    ASSERT_TRUE(rig.loop.runUntil([&] { return rig.notifications->delivered().size() == 2; }));

    rig.server->dismiss(ids[1].id);  // the person closed it
    ASSERT_TRUE(rig.loop.runUntil([&] { return rig.notifications->delivered().size() == 1; }));
    EXPECT_EQ(rig.notifications->delivered()[0].id, "n3");

    // The list is emptied at once, before the loop runs; the request to close reaches the service
    // later. An id that isn't known is ignored, so only n3's number is closed.
    rig.notifications->remove({"n3", "unknown"});
    EXPECT_TRUE(rig.notifications->delivered().empty());
    ASSERT_TRUE(rig.loop.runUntil([&] { return !rig.server->closed().empty(); }));
    EXPECT_EQ(rig.server->closed(), std::vector<std::uint32_t>{ids[2].id});
    // Neither the dismissal nor the removal counted as a press.
    EXPECT_EQ(presses.size(), 1u);
}

TEST(DesktopNotifications, AWithdrawnPostIsNeverLeftShowing) {
    BusRig rig(true);
    std::optional<Posted> outcome;
    // Before the service's capabilities are known: it never goes out.
    rig.notifications->post({"n0", "Q", "", "", "", "{}", {}}, [&](Posted r) { outcome = std::move(r); });
    // Nothing has run the loop yet, so this removal comes before the first exchange with the
    // service.
    rig.notifications->remove({"n0"});
    ASSERT_TRUE(rig.post({"n1", "Q", "", "", "", "{}", {}}));
    ASSERT_TRUE(outcome);
    // The post of n1 went out after n0 was withdrawn. One shown notification therefore means n0
    // was skipped, though its caller still got an outcome.
    EXPECT_EQ(rig.server->shown().size(), 1u);

    // On its way to the service: closed as soon as it is there.
    outcome.reset();
    rig.notifications->post({"n2", "R", "", "", "", "{}", {}}, [&](Posted r) { outcome = std::move(r); });
    // The capabilities are known from n1, so n2 is sent, but the service hasn't yet given it a
    // number to close. The removal has to be remembered until the number arrives.
    rig.notifications->remove({"n2"});
    ASSERT_TRUE(rig.loop.runUntil([&] { return outcome.has_value() && !rig.server->closed().empty(); }));
    // The second one shown is n2; n1 must stay listed.
    EXPECT_EQ(rig.server->closed(), std::vector<std::uint32_t>{rig.server->shown().at(1).id});
    EXPECT_EQ(rig.notifications->delivered(), (std::vector<DeliveredNotification>{{"n1", "{}"}}));
}

// Another client on the same bus sends what the service would: a press nobody made, a close that would
// drop the real press after it, and a claim that it now owns the service's name.
struct Stranger {
    // A connection of its own gives the stranger a different sender name on the bus, the one thing
    // that sets its signals apart from the service's.
    test::BusPeer peer;

    explicit Stranger(BusRig& rig) : peer(rig.loop, rig.clock, rig.bus.address()) {}

    // The arguments go to sd-bus as C varargs, so their types must match the type string exactly:
    // "us" takes a 32-bit unsigned number and a text, "uu" two such numbers.
    void emit(const char* path, const char* interface, const char* member, const char* types, auto... args) {
        ASSERT_GE(sd_bus_emit_signal(peer.connection().bus(), path, interface, member, types, args...), 0);
        peer.connection().wake();
        // The bus handles one client's messages in order: once it answers this, the signal is on its way.
        ASSERT_TRUE(peer.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Peer", "Ping").ok());
    }
    void press(std::uint32_t id, const char* action) {
        emit("/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked", "us", id, action);
    }
    void close(std::uint32_t id) {
        emit("/org/freedesktop/Notifications", "org.freedesktop.Notifications", "NotificationClosed", "uu", id, 2u);
    }
    // Has the shape of the bus's own notice of a new owner: the name, an empty old owner and this
    // connection as the new one. Only its sender shows that the bus didn't send it.
    void claimService() {
        // The text belongs to the connection and isn't freed here.
        const char* self = nullptr;
        ASSERT_GE(sd_bus_get_unique_name(peer.connection().bus(), &self), 0);
        emit("/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged", "sss",
             "org.freedesktop.Notifications", "", self);
    }
};

TEST(DesktopNotifications, PressesAndClosesComeOnlyFromTheService) {
    struct Case {
        const char* name;
        std::function<void(Stranger&, std::uint32_t)> forge;
    };
    const Case cases[] = {
        {"a press", [](Stranger& s, std::uint32_t id) { s.press(id, "approve"); }},
        {"a close", [](Stranger& s, std::uint32_t id) { s.close(id); }},
        {"a press after claiming the name",
         [](Stranger& s, std::uint32_t id) {
             s.claimService();
             s.press(id, "approve");
             s.close(id);
         }},
    };
    // Each case gets a new rig, so no press or number is left over from the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BusRig rig(true);
        std::vector<NotificationPress> presses;
        rig.notifications->onPress([&](NotificationPress p) { presses.push_back(std::move(p)); });
        ASSERT_TRUE(rig.post({"n1", "Run rm?", "", "", "approve", R"({"approval":"a1"})", {}}));
        const std::uint32_t id = rig.server->shown().at(0).id;

        Stranger stranger(rig);
        // The forged signals are passed on before the real press is made, so a forged press that
        // was believed would come first in the list. It says "approve" and the real one "deny", so
        // the two can't be confused. A forged close that was believed would drop n1, and the real
        // press would find nothing to report.
        c.forge(stranger, id);
        rig.server->invoke(id, "deny");
        // Waits for the drop as well as the press, so the whole of the real press has been handled
        // before the list is compared.
        ASSERT_TRUE(rig.loop.runUntil([&] { return !presses.empty() && rig.notifications->delivered().empty(); }));
        EXPECT_EQ(presses, (std::vector<NotificationPress>{{"n1", "deny", std::nullopt, R"({"approval":"a1"})"}}));
    }
}

// The service's name is followed to whoever takes it next.
TEST(DesktopNotifications, PressesComeFromANewServiceOnceTheOldOneLeft) {
    BusRig rig(true);
    std::vector<NotificationPress> presses;
    rig.notifications->onPress([&](NotificationPress p) { presses.push_back(std::move(p)); });
    ASSERT_TRUE(rig.post({"n1", "One", "", "", "", "{}", {}}));
    // The old service leaves the bus and its name has no owner, which is enough to empty the list:
    // nobody is left to report a press or a close.
    rig.server.reset();
    ASSERT_TRUE(rig.loop.runUntil([&] { return rig.notifications->delivered().empty(); }))
        << "what the old service showed went with it";

    rig.server = std::make_unique<FakeNotificationServer>(rig.bus.address(), true);
    // The new service must be ready before the next post, which would otherwise find none.
    ASSERT_TRUE(rig.server->ready());
    ASSERT_TRUE(rig.post({"n2", "Two", "", "", "yesno", R"({"v":2})", {}}));
    // The new fake starts with an empty list, so its first entry is n2.
    rig.server->invoke(rig.server->shown().at(0).id, "option.0");
    ASSERT_TRUE(rig.loop.runUntil([&] { return !presses.empty(); }));
    EXPECT_EQ(presses, (std::vector<NotificationPress>{{"n2", "option.0", std::nullopt, R"({"v":2})"}}));
}

// A post never holds the loop: the outcome comes later, and a service that never answers is said to.
TEST(DesktopNotifications, AServiceThatNeverAnswersIsSaidSoWithoutHoldingTheLoop) {
    BusRig rig(true, true, false);
    std::optional<Posted> outcome;
    rig.notifications->post({"n1", "Q", "", "", "", "{}", {}}, [&](Posted r) { outcome = std::move(r); });
    // The loop hasn't run since the post, so an outcome here would mean it was reported from
    // inside the call.
    EXPECT_FALSE(outcome);
    // The clock moves only once the limit on the answer is set. The five seconds are the clock's,
    // so the test doesn't wait for them.
    ASSERT_TRUE(rig.loop.runUntil([&] { return rig.clock.pendingTimers() > 0; }));
    rig.clock.advance(std::chrono::seconds(5));
    ASSERT_TRUE(rig.loop.runUntil([&] { return outcome.has_value(); }));
    ASSERT_FALSE(*outcome);
    EXPECT_EQ(outcome->error(), "Notifications can't be shown: the notification service didn't answer.");
    // A post that failed isn't listed as delivered.
    EXPECT_TRUE(rig.notifications->delivered().empty());
}

TEST(DesktopNotifications, NoServiceIsSaidPlainly) {
    // The bus runs but nobody owns the service's name; the error text differs from the one for a
    // missing bus.
    BusRig rig(false);
    const auto posted = rig.post({"n1", "Q", "", "", "", "{}", {}});
    ASSERT_FALSE(posted);
    EXPECT_EQ(posted.error(), "Notifications can't be shown: no notification service answers on the session bus.");
    EXPECT_TRUE(rig.notifications->delivered().empty());
}

TEST(DesktopNotifications, NoBusIsSaidPlainly) {
    test::TempDir dir;
    // The first environment names no bus at all, the second a socket that doesn't exist in a new
    // folder. Both must give the same error.
    for (const Environment& environment :
         {Environment{}, Environment{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir.path() / "nobus").string()}}}) {
        MainLoop loop;
        ManualClock clock{loop, Date{0}};
        auto notifications = desktopNotifications(loop, clock, environment, "Velto", "/r");
        std::optional<Posted> outcome;
        notifications->post({"n1", "Q", "", "", "", "{}", {}}, [&](Posted r) { outcome = std::move(r); });
        // The clock is never moved here, so the failure has to come without waiting for a time
        // limit.
        ASSERT_TRUE(loop.runUntil([&] { return outcome.has_value(); }));
        ASSERT_FALSE(*outcome);
        EXPECT_EQ(outcome->error(),
                  "Notifications can't be shown: no session bus answers, so there is no desktop notification service.");
    }
}

// The recorder needs no bus or loop: it gives its outcome and passes on presses within the call,
// so each result is checked right after it.
TEST(NotificationRecorder, KeepsPostsAndPlaysOnlyOfferedPresses) {
    NotificationRecorder r;
    r.setCategories(categories);
    std::vector<NotificationPress> presses;
    r.onPress([&](NotificationPress p) { presses.push_back(std::move(p)); });
    r.post({"n1", "Q", "", "", "yesno", "{\"a\":1}", {}});
    // "approve" isn't among the buttons of "yesno" and n9 was never posted, so both are refused
    // and reach no handler. "default" is taken though no category lists it, and n1 can be pressed
    // twice because a press doesn't remove it here.
    EXPECT_FALSE(r.press("n1", "approve"));
    EXPECT_FALSE(r.press("n9", "option.0"));
    EXPECT_TRUE(r.press("n1", "option.0"));
    EXPECT_TRUE(r.press("n1", "default"));
    EXPECT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].payload, "{\"a\":1}");
    r.remove({"n1"});
    EXPECT_TRUE(r.delivered().empty());
    // With this set, a post reports failure to its caller.
    r.failWith = "no";
    std::optional<Posted> outcome;
    r.post({"n2", "Q", "", "", "", "{}", {}}, [&](Posted p) { outcome = std::move(p); });
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(*outcome);
}

}  // namespace
}  // namespace velto::platform
