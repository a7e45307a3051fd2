/*
 * Drives a TrayItem against a private session bus and checks what a tray would see of it: its
 * registration with the watcher, its properties and signals, the clicks it hands back, and the
 * state it settles in when the watcher or host is missing, late, silent or gone. One main loop and
 * one manual clock serve the item, the test watcher and the peers that play a host, so a test
 * moves on by running the loop or advancing the clock. State changes and clicks are collected by
 * callbacks and compared as whole lists, which also catches extra or repeated ones. Log lines are
 * read back to check the message about a missing host.
 */
#include "Platform/tray/TrayItem.h"

#include <systemd/sd-bus.h>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/log/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/bus/BusPeer.h"
#include "tests/support/bus/PrivateBus.h"
#include "tests/support/bus/TestWatcher.h"

namespace velto::platform {
namespace {

using test::BusPeer;
using test::BusReply;
using test::PrivateBus;
using test::TestWatcher;
using namespace std::chrono_literals;

// Peers address the item at this path, and the signal test expects its signals to come from here
// too.
constexpr const char* itemPath = "/StatusNotifierItem";
constexpr const char* itemInterface = "org.kde.StatusNotifierItem";

// Makes a square pixmap whose first pixel differs from the rest, so a test can check both the byte
// order and where the data starts. The size must be at least 1, because pixel 0 is written without
// a check.
TrayPixmap filled(std::int32_t size, std::uint32_t first, std::uint32_t rest) {
    TrayPixmap p{size, size, std::vector<std::uint32_t>(static_cast<std::size_t>(size * size), rest)};
    p.pixels[0] = first;
    return p;
}

// The baseline the tests start from and compare against. Its texts are repeated as literals in the
// expected values below, so a change here has to be carried over there. The status is left at its
// default, which the property test expects hosts to read as "Active".
TrayLook sampleLook() {
    TrayLook look;
    look.icon = {filled(16, 0x80FF4020, 0xFF000000), filled(22, 0x11223344, 0x00000000)};
    look.title = "Velto Connect \u2014 82%";
    look.label = "82%";
    look.labelGuide = "100%";
    look.toolTipTitle = "Velto Connect";
    look.toolTip = "5-hour limit 82% used";
    return look;
}

// Picks out the messages about a missing host by their prefix, so other messages logged under
// "tray", such as a refused registration, don't count.
std::vector<std::string> noHostLines(const LogCapture& logs) {
    std::vector<std::string> out;
    for (const auto& m : logs.messages("tray"))
        if (m.starts_with("No tray host")) out.push_back(m);
    return out;
}

// The callbacks set by startItem capture the fixture, so an item must not outlive it. The tests
// keep the item in a local variable, which is destroyed before the fixture is.
class TrayItemTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test goes on
    // without its bus.
    void SetUp() override { ASSERT_TRUE(bus.running()) << bus.problem(); }

    // Holds the private bus's address and no other variable, so what the item finds can't depend
    // on the desktop session the tests run in.
    Environment environment() const { return {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}}; }

    // The callbacks are set before start so that the first state change is caught as well. The
    // look is also given before start, so the item has to keep it until there is a bus to offer it
    // on.
    std::unique_ptr<TrayItem> startItem(Environment env, TrayLook look = sampleLook()) {
        auto item = std::make_unique<TrayItem>(loop, clock);
        item->onStateChange([this](TrayState s) { states.push_back(s); });
        item->onClick([this](TrayClick c, std::int32_t x, std::int32_t y) { clicks.push_back({c, x, y}); });
        item->show(std::move(look));
        item->start(env);
        return item;
    }

    // Waits up to 10 s for the state, then drains the loop, because the state can already read as
    // reached before its callback has run. Without the drain a test could compare the recorded
    // states one entry too early. The result is taken before the drain: it says that the state was
    // reached, not that it still holds.
    bool reaches(const TrayItem& item, TrayState state) {
        bool reached = loop.runUntil([&] { return item.state() == state; }, 10s);
        loop.runUntilIdle();  // the state's announcement
        return reached;
    }

    // Everything the item sent before this has reached the peer once the item answers it.
    void roundTrip(BusPeer& peer, const TrayItem& item) {
        // D-Bus keeps the order of messages between two connections, so the reply to this read
        // arrives behind the signals sent before it. That lets a test conclude that no signal was
        // sent without sleeping for a while.
        BusReply r = peer.property(item.busName(), itemPath, itemInterface, "Title");
        // A fatal assertion in a helper leaves just the helper, so the calling test carries on
        // after a failure here.
        ASSERT_TRUE(r.ok()) << r.error;
    }

    // Reads one string property as a host would. A failed read is reported here and gives a marker
    // text instead of a null pointer, so the caller's comparison fails with something readable.
    std::string stringProperty(BusPeer& peer, const TrayItem& item, const char* name) {
        BusReply r = peer.property(item.busName(), itemPath, itemInterface, name);
        EXPECT_TRUE(r.ok()) << name << ": " << r.error;
        // The string read belongs to the reply message, so it is copied into the returned
        // std::string before the reply goes out of scope.
        const char* value = nullptr;
        if (!r.ok() || sd_bus_message_read(r.message.get(), "s", &value) < 0 || !value) return "<unreadable>";
        return value;
    }

    // One call of the click callback. The defaulted comparison lets whole lists of clicks be
    // compared in a single expectation.
    struct Click {
        TrayClick click;
        std::int32_t x;
        std::int32_t y;
        bool operator==(const Click&) const = default;
    };

    // The loop is declared before the clock because the clock is built from it, and members are
    // made in this order and destroyed in reverse.
    MainLoop loop;
    ManualClock clock{loop, Date{0}};
    LogCapture logs;
    PrivateBus bus;
    // Collects the states in the order they were announced, across all the items a test starts
    // through startItem. A test that starts several has to clear it between them.
    std::vector<TrayState> states;
    std::vector<Click> clicks;
};

// An icon as it travels over the bus: the bytes are kept raw, four to a pixel, where TrayPixmap
// holds one 32-bit number for each.
struct Pixmap {
    std::int32_t width;
    std::int32_t height;
    std::vector<std::uint8_t> bytes;
};

// Reads an array of pixmaps at the message's current position and leaves the position behind it,
// so that the caller can read the fields that follow, as the tooltip check does. A failure on the
// way returns the pixmaps read so far, which is why the icon check compares the count before it
// looks at one.
std::vector<Pixmap> readPixmaps(sd_bus_message* m) {
    std::vector<Pixmap> out;
    if (sd_bus_message_enter_container(m, 'a', "(iiay)") < 0) return out;
    // Entering gives 0 at the end of the array and a negative number on an error, so both end the
    // loop.
    while (sd_bus_message_enter_container(m, 'r', "iiay") > 0) {
        Pixmap p{};
        const void* data = nullptr;
        std::size_t size = 0;
        if (sd_bus_message_read(m, "ii", &p.width, &p.height) < 0) break;
        if (sd_bus_message_read_array(m, 'y', &data, &size) < 0) break;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // The array read points into the message's own memory, so the bytes are copied to stay
        // valid after the message is gone.
        p.bytes.assign(bytes, bytes + size);
        out.push_back(std::move(p));
        // The struct has to be left before the next element of the array can be entered.
        sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
    return out;
}

// The watcher's list is compared with the name the item gives for itself, so this fails on a
// second registration as well as on a wrong name.
TEST_F(TrayItemTest, RegistersWithTheWatcherAndIsShown) {
    TestWatcher watcher(loop, clock, bus.address());
    auto item = startItem(environment());
    ASSERT_TRUE(watcher.waitForItems(1));
    EXPECT_EQ(watcher.items(), std::vector<std::string>{item->busName()});
    EXPECT_TRUE(item->busName().starts_with("org.kde.StatusNotifierItem-")) << item->busName();
    ASSERT_TRUE(reaches(*item, TrayState::shown));
    // Exactly one announcement: the item doesn't pass through noHost while its registration is
    // under way.
    EXPECT_EQ(states, std::vector<TrayState>{TrayState::shown});
    EXPECT_TRUE(noHostLines(logs).empty());
}

// No bus address is given, just the private bus's folder as the runtime folder. Reaching the
// watcher proves that the item found the same bus from there.
TEST_F(TrayItemTest, FindsTheBusInTheRuntimeFolder) {
    TestWatcher watcher(loop, clock, bus.address());
    auto item = startItem(Environment{{"XDG_RUNTIME_DIR", bus.folder().path().string()}});
    ASSERT_TRUE(watcher.waitForItems(1));
    EXPECT_TRUE(reaches(*item, TrayState::shown));
}

TEST_F(TrayItemTest, HostsReadTheLookAndNothingElse) {
    TestWatcher watcher(loop, clock, bus.address());
    TrayLook look = sampleLook();
    // A pixmap whose pixels don't fill it is left out rather than handed to hosts.
    look.icon.push_back(TrayPixmap{32, 32, std::vector<std::uint32_t>(10)});
    auto item = startItem(environment(), look);
    ASSERT_TRUE(reaches(*item, TrayState::shown));
    BusPeer host(loop, clock, bus.address());

    std::vector<std::string> names = host.propertyNames(item->busName(), itemPath, itemInterface);
    // The names are sorted because the order in which the item lists them doesn't matter. The
    // comparison is with the full list, so a property added to the item has to be added here too.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Category", "IconName", "IconPixmap", "Id", "ItemIsMenu", "Status",
                                               "Title", "ToolTip", "XAyatanaLabel", "XAyatanaLabelGuide"}));

    // The second element is the text a host must read for that property, taken from sampleLook
    // where the look supplies it.
    const std::pair<const char*, const char*> strings[] = {
        {"Category", "ApplicationStatus"}, {"Id", "velto-connect"}, {"Title", "Velto Connect \u2014 82%"},
        {"Status", "Active"},              {"IconName", ""},        {"XAyatanaLabel", "82%"},
        {"XAyatanaLabelGuide", "100%"},
    };
    for (const auto& [name, value] : strings) EXPECT_EQ(stringProperty(host, *item, name), value) << name;

    BusReply menu = host.property(item->busName(), itemPath, itemInterface, "ItemIsMenu");
    ASSERT_TRUE(menu.ok()) << menu.error;
    // sd-bus stores a "b" value in an int, so a C++ bool would be too small here. The -1 keeps a
    // value that was never written from passing for false.
    int isMenu = -1;
    ASSERT_GE(sd_bus_message_read(menu.message.get(), "b", &isMenu), 0);
    EXPECT_EQ(isMenu, 0);

    BusReply icon = host.property(item->busName(), itemPath, itemInterface, "IconPixmap");
    ASSERT_TRUE(icon.ok()) << icon.error;
    auto pixmaps = readPixmaps(icon.message.get());
    // Three pixmaps were given, but the 32 by 32 one has 10 pixels where 1024 are needed. The
    // other two arrive in the order they were given.
    ASSERT_EQ(pixmaps.size(), 2u);
    EXPECT_EQ(pixmaps[0].width, 16);
    EXPECT_EQ(pixmaps[0].height, 16);
    // Four bytes for each pixel, so 1024 for this size. The check is fatal because the next one
    // takes the first 8 bytes.
    ASSERT_EQ(pixmaps[0].bytes.size(), 16u * 16u * 4u);
    // The first pixel 0x80FF4020 arrives as 80 FF 40 20 and the second, 0xFF000000, as FF 00 00
    // 00: alpha first, then red, green and blue, whatever the byte order of the machine.
    EXPECT_EQ(std::vector<std::uint8_t>(pixmaps[0].bytes.begin(), pixmaps[0].bytes.begin() + 8),
              (std::vector<std::uint8_t>{0x80, 0xFF, 0x40, 0x20, 0xFF, 0x00, 0x00, 0x00}));
    EXPECT_EQ(pixmaps[1].width, 22);
    ASSERT_EQ(pixmaps[1].bytes.size(), 22u * 22u * 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(pixmaps[1].bytes.begin(), pixmaps[1].bytes.begin() + 4),
              (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x44}));

    BusReply tip = host.property(item->busName(), itemPath, itemInterface, "ToolTip");
    ASSERT_TRUE(tip.ok()) << tip.error;
    // Borrowed from the reply, which must stay alive while the fields are read.
    sd_bus_message* m = tip.message.get();
    // The tooltip is one struct of icon name, pixmaps, title and text. Messages are read front to
    // back, so the checks below must keep this order.
    ASSERT_GE(sd_bus_message_enter_container(m, 'r', "sa(iiay)ss"), 0);
    const char* iconName = nullptr;
    ASSERT_GE(sd_bus_message_read(m, "s", &iconName), 0);
    EXPECT_STREQ(iconName, "");
    EXPECT_TRUE(readPixmaps(m).empty());
    const char* title = nullptr;
    const char* text = nullptr;
    ASSERT_GE(sd_bus_message_read(m, "ss", &title, &text), 0);
    EXPECT_STREQ(title, "Velto Connect");
    EXPECT_STREQ(text, "5-hour limit 82% used");

    // The item's object is the only one it serves.
    BusReply elsewhere = host.call(item->busName(), "/org/velto", itemInterface, "Activate",
                                   [](sd_bus_message* c) { sd_bus_message_append(c, "ii", 1, 2); });
    // The call has the right interface, method and arguments, so the path alone is what gets it
    // refused. No click may come of it either.
    EXPECT_EQ(elsewhere.error, "org.freedesktop.DBus.Error.UnknownObject");
    EXPECT_TRUE(clicks.empty());
}

// Includes negative coordinates, zero and both ends of the int32 range, because the point must
// arrive unchanged, with no clamping to a screen.
TEST_F(TrayItemTest, ClicksReachTheCallbackWithThePointAsGiven) {
    TestWatcher watcher(loop, clock, bus.address());
    auto item = startItem(environment());
    ASSERT_TRUE(reaches(*item, TrayState::shown));
    BusPeer host(loop, clock, bus.address());
    const struct {
        const char* member;
        std::int32_t x;
        std::int32_t y;
        TrayClick click;
    } cases[] = {
        {"Activate", 640, 28, TrayClick::activate},
        {"SecondaryActivate", -5, 7, TrayClick::secondaryActivate},
        {"ContextMenu", 1900, 1060, TrayClick::contextMenu},
        {"Activate", INT32_MAX, INT32_MIN, TrayClick::activate},
        {"Activate", 0, 0, TrayClick::activate},
    };
    for (const auto& c : cases) {
        // Cleared for each case so that comparing the whole list proves that one call gives one
        // click, not merely that the right click is among them.
        clicks.clear();
        BusReply r = host.call(item->busName(), itemPath, itemInterface, c.member,
                               [&](sd_bus_message* m) { sd_bus_message_append(m, "ii", c.x, c.y); });
        EXPECT_TRUE(r.ok()) << c.member << ": " << r.error;
        // The reply can reach the peer before the item's callback has run, so the loop is drained
        // before the clicks are compared.
        loop.runUntilIdle();
        EXPECT_EQ(clicks, (std::vector<Click>{{c.click, c.x, c.y}})) << c.member << " " << c.x << "," << c.y;
    }
}

TEST_F(TrayItemTest, MalformedCallsGetAnErrorAndTheItemCarriesOn) {
    TestWatcher watcher(loop, clock, bus.address());
    auto item = startItem(environment());
    ASSERT_TRUE(reaches(*item, TrayState::shown));
    BusPeer host(loop, clock, bus.address());
    // Each case breaks one thing: the type, number or width of the arguments, the method, the
    // interface or the property. Surplus arguments are refused like missing ones, and a case whose
    // fill is null sends no arguments at all.
    const struct {
        const char* what;
        const char* interface;
        const char* member;
        std::function<void(sd_bus_message*)> fill;
        const char* error;
    } cases[] = {
        {"strings for the point", itemInterface, "Activate",
         [](sd_bus_message* m) { sd_bus_message_append(m, "ss", "10", "20"); }, SD_BUS_ERROR_INVALID_ARGS},
        {"no point", itemInterface, "ContextMenu", nullptr, SD_BUS_ERROR_INVALID_ARGS},
        {"half a point", itemInterface, "Activate", [](sd_bus_message* m) { sd_bus_message_append(m, "i", 3); },
         SD_BUS_ERROR_INVALID_ARGS},
        {"three numbers", itemInterface, "SecondaryActivate",
         [](sd_bus_message* m) { sd_bus_message_append(m, "iii", 1, 2, 3); }, SD_BUS_ERROR_INVALID_ARGS},
        {"a point past int32", itemInterface, "Activate",
         [](sd_bus_message* m) { sd_bus_message_append(m, "xx", INT64_MAX, INT64_MIN); }, SD_BUS_ERROR_INVALID_ARGS},
        {"a method the item hasn't", itemInterface, "Scroll",
         [](sd_bus_message* m) { sd_bus_message_append(m, "is", 3, "vertical"); }, SD_BUS_ERROR_UNKNOWN_METHOD},
        {"another interface", "org.velto.Secrets", "Read", nullptr, SD_BUS_ERROR_UNKNOWN_METHOD},
        {"writing a property", "org.freedesktop.DBus.Properties", "Set",
         [](sd_bus_message* m) { sd_bus_message_append(m, "ssv", itemInterface, "Title", "s", "Hacked"); },
         SD_BUS_ERROR_PROPERTY_READ_ONLY},
        {"a property the item hasn't", "org.freedesktop.DBus.Properties", "Get",
         [](sd_bus_message* m) { sd_bus_message_append(m, "ss", itemInterface, "Menu"); },
         SD_BUS_ERROR_UNKNOWN_PROPERTY},
    };
    for (const auto& c : cases) {
        BusReply r = host.call(item->busName(), itemPath, c.interface, c.member, c.fill);
        // The D-Bus error name is compared, so a call that is refused for another reason than the
        // intended one fails here.
        EXPECT_EQ(r.error, c.error) << c.what;
    }
    // After all the refused calls the item must be as it was: no click passed on, still shown, and
    // its title not replaced by the one sent with Set.
    loop.runUntilIdle();
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(item->state(), TrayState::shown);
    EXPECT_EQ(stringProperty(host, *item, "Title"), "Velto Connect \u2014 82%");
}

TEST_F(TrayItemTest, TellsHostsOnlyAboutWhatChanged) {
    TestWatcher watcher(loop, clock, bus.address());
    auto item = startItem(environment());
    ASSERT_TRUE(reaches(*item, TrayState::shown));
    BusPeer host(loop, clock, bus.address());
    // The rule matches this item's own interface, so signals on the standard D-Bus interfaces
    // aren't counted in this test.
    host.watch("type='signal',sender='" + item->busName() + "',interface='" + itemInterface + "'");

    using Signal = std::pair<std::string, std::vector<std::string>>;
    // Each case changes the sample look and lists the signals that must follow, in order, with
    // their string arguments. A new label or guide sends both texts together, so changing the
    // guide to "88%" still carries the label "82%". The other signals carry no strings, except the
    // status with its new name.
    const struct {
        const char* what;
        std::function<void(TrayLook&)> change;
        std::vector<Signal> signals;
    } cases[] = {
        {"the same look", [](TrayLook&) {}, {}},
        {"the percentage", [](TrayLook& l) { l.label = "83%"; }, {{"XAyatanaNewLabel", {"83%", "100%"}}}},
        {"the label's guide", [](TrayLook& l) { l.labelGuide = "88%"; }, {{"XAyatanaNewLabel", {"82%", "88%"}}}},
        {"no label", [](TrayLook& l) { l.label.clear(); }, {{"XAyatanaNewLabel", {"", "100%"}}}},
        {"the mark", [](TrayLook& l) { l.icon[0].pixels[5] = 0xFFFFFFFF; }, {{"NewIcon", {}}}},
        {"a size fewer", [](TrayLook& l) { l.icon.pop_back(); }, {{"NewIcon", {}}}},
        {"a pixmap that is left out", [](TrayLook& l) { l.icon.push_back(TrayPixmap{8, 8, {}}); }, {}},
        {"the title", [](TrayLook& l) { l.title = "Velto"; }, {{"NewTitle", {}}}},
        {"the tooltip's title", [](TrayLook& l) { l.toolTipTitle = "Velto"; }, {{"NewToolTip", {}}}},
        {"the tooltip", [](TrayLook& l) { l.toolTip = "5-hour limit 83% used"; }, {{"NewToolTip", {}}}},
        {"the status", [](TrayLook& l) { l.status = TrayStatus::needsAttention; }, {{"NewStatus", {"NeedsAttention"}}}},
        {"the percentage in the label and the tooltip",
         [](TrayLook& l) {
             l.label = "90%";
             l.toolTip = "5-hour limit 90% used";
         },
         {{"NewToolTip", {}}, {"XAyatanaNewLabel", {"90%", "100%"}}}},
    };
    for (const auto& c : cases) {
        // Going back to the sample look can itself send signals: after "the percentage" it turns
        // 83% back into 82%. The round trip brings those in and forget drops them, so what is seen
        // later belongs to this case alone.
        item->show(sampleLook());
        roundTrip(host, *item);
        host.forget();
        TrayLook next = sampleLook();
        c.change(next);
        item->show(next);
        roundTrip(host, *item);
        // The signals are compared in the order they arrived, so the last case also fixes that the
        // tooltip's signal comes before the label's.
        std::vector<Signal> seen;
        for (const auto& s : host.seen()) {
            EXPECT_EQ(s.path, itemPath) << c.what;
            seen.emplace_back(s.member, s.strings);
        }
        EXPECT_EQ(seen, c.signals) << c.what;
    }
    // Hosts read the new values.
    TrayLook last = sampleLook();
    // The property is read straight after the change, with no wait for the signal, so a host that
    // asks at once must already get the new text.
    last.label = "91%";
    item->show(last);
    EXPECT_EQ(stringProperty(host, *item, "XAyatanaLabel"), "91%");
}

TEST_F(TrayItemTest, AnIdleItemSetsNoTimerAndSendsNothing) {
    TestWatcher watcher(loop, clock, bus.address());
    auto item = startItem(environment());
    ASSERT_TRUE(reaches(*item, TrayState::shown));
    BusPeer host(loop, clock, bus.address());
    // No interface is named here, unlike in the test above, so any signal from the item counts.
    host.watch("type='signal',sender='" + item->busName() + "'");
    roundTrip(host, *item);
    // Shows that the time limit on the registration's answer doesn't stay pending once the answer
    // has come.
    EXPECT_EQ(clock.pendingTimers(), 0u);
    // Two hours would set off a periodic refresh if the item had one. The round trip then makes
    // sure that a signal sent meanwhile would have been seen.
    clock.advance(std::chrono::hours(2));
    roundTrip(host, *item);
    EXPECT_TRUE(host.seen().empty());
    EXPECT_EQ(item->state(), TrayState::shown);
}

TEST_F(TrayItemTest, RegistersAgainWhenTheWatcherRestarts) {
    auto watcher = std::make_unique<TestWatcher>(loop, clock, bus.address());
    auto item = startItem(environment());
    ASSERT_TRUE(reaches(*item, TrayState::shown));
    // The second restart shows that the item goes on following the watcher after it has come back
    // once.
    for (int restart = 0; restart < 2; ++restart) {
        // The old watcher goes before the new one is made, so the item sees the tray disappear and
        // has to register afresh with a watcher that knows nothing of it.
        watcher.reset();
        ASSERT_TRUE(reaches(*item, TrayState::noHost)) << restart;
        watcher = std::make_unique<TestWatcher>(loop, clock, bus.address());
        ASSERT_TRUE(watcher->waitForItems(1)) << restart;
        EXPECT_EQ(watcher->items(), std::vector<std::string>{item->busName()});
        ASSERT_TRUE(reaches(*item, TrayState::shown)) << restart;
    }
    // One shown at the start, then noHost and shown for each of the two restarts.
    EXPECT_EQ(states, (std::vector<TrayState>{TrayState::shown, TrayState::noHost, TrayState::shown,
                                              TrayState::noHost, TrayState::shown}));
    // Said once, however often the tray comes and goes.
    EXPECT_EQ(noHostLines(logs), std::vector<std::string>{
                                     "No tray host (the tray's watcher went away): the menu-bar item isn't shown in the tray"});
}

TEST_F(TrayItemTest, WithoutATrayHostItSaysSoOnce) {
    // Stays empty, so it serves both as a runtime folder without a bus and as the place of a
    // socket path that doesn't exist.
    test::TempDir runtime;
    const struct {
        const char* what;
        std::function<Environment()> environment;
        // A part of the log line that tells the cases apart, since they all end in the same state.
        const char* reason;
    } cases[] = {
        {"no bus named", [] { return Environment{{"HOME", "/nonexistent"}}; }, "no session bus"},
        {"a runtime folder without a bus", [&] { return Environment{{"XDG_RUNTIME_DIR", runtime.path().string()}}; },
         "no session bus"},
        {"a bus address where nothing listens",
         [&] { return Environment{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (runtime / "gone").string()}}; },
         "Couldn't connect to the bus"},
        {"a bus without a watcher", [&] { return environment(); }, "no tray watcher on the session bus"},
    };
    for (const auto& c : cases) {
        // The logs and states are shared by all the cases, so each starts from empty ones. Every
        // case also makes a new item, so the message is expected once from each.
        logs.clear();
        states.clear();
        auto item = startItem(c.environment());
        ASSERT_TRUE(reaches(*item, TrayState::noHost)) << c.what;
        EXPECT_EQ(states, std::vector<TrayState>{TrayState::noHost}) << c.what;
        auto lines = noHostLines(logs);
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << c.what << ": " << lines[0];
        // Showing a look without a bus is harmless.
        item->show(TrayLook{});
    }
}

TEST_F(TrayItemTest, AWatcherWithoutAHostIsNoHostUntilOneComes) {
    TestWatcher watcher(loop, clock, bus.address(), TestWatcher::Options{.host = false});
    auto item = startItem(environment());
    ASSERT_TRUE(reaches(*item, TrayState::noHost));
    // The item is on the watcher's list although it counts as noHost: the registration went
    // through and just the host is missing.
    EXPECT_EQ(watcher.items(), std::vector<std::string>{item->busName()});
    EXPECT_EQ(noHostLines(logs),
              std::vector<std::string>{"No tray host (the tray's watcher has no host): the menu-bar item isn't shown in the tray"});
    watcher.addHost();
    ASSERT_TRUE(reaches(*item, TrayState::shown));
    EXPECT_EQ(states, (std::vector<TrayState>{TrayState::noHost, TrayState::shown}));
}

// What the bus holds of a tray while no host shows the item, each told with the state as it changes.
TEST_F(TrayItemTest, TheBusTellsATrayStillStartingFromNone) {
    // Pairs each announced state with what trayBus gave at that moment, because a listener must be
    // able to read both together inside the callback.
    std::vector<std::pair<TrayState, TrayBus>> told;
    auto startTelling = [&](Environment env) {
        told.clear();
        auto item = std::make_unique<TrayItem>(loop, clock);
        // The callback needs the item itself. A plain pointer works because the object stays where
        // it is when the unique_ptr is returned, and the callback is held by the item.
        TrayItem* raw = item.get();
        item->onStateChange([&told, raw](TrayState s) { told.emplace_back(s, raw->trayBus()); });
        item->start(env);
        return item;
    };
    {
        SCOPED_TRACE("no bus");
        auto item = startTelling({{"HOME", "/nonexistent"}});
        ASSERT_TRUE(reaches(*item, TrayState::noHost));
        EXPECT_EQ(told, (std::vector<std::pair<TrayState, TrayBus>>{{TrayState::noHost, TrayBus::none}}));
    }
    {
        SCOPED_TRACE("a bus without a watcher");
        auto item = startTelling(environment());
        ASSERT_TRUE(reaches(*item, TrayState::noHost));
        EXPECT_EQ(told, (std::vector<std::pair<TrayState, TrayBus>>{{TrayState::noHost, TrayBus::noWatcher}}));
    }
    {
        SCOPED_TRACE("a watcher whose host comes, goes, and then the watcher goes");
        auto watcher = std::make_unique<TestWatcher>(loop, clock, bus.address(), TestWatcher::Options{.host = false});
        auto item = startTelling(environment());
        ASSERT_TRUE(reaches(*item, TrayState::noHost));
        watcher->addHost();
        ASSERT_TRUE(reaches(*item, TrayState::shown));
        watcher.reset();
        ASSERT_TRUE(reaches(*item, TrayState::noHost));
        // When the watcher goes, trayBus already says noWatcher by the time noHost is announced,
        // so a listener doesn't see the new state with the old answer.
        EXPECT_EQ(told, (std::vector<std::pair<TrayState, TrayBus>>{
                            {TrayState::noHost, TrayBus::watcher}, {TrayState::shown, TrayBus::watcher},
                            {TrayState::noHost, TrayBus::noWatcher}}));
    }
    {
        SCOPED_TRACE("a watcher without a host that goes");
        auto watcher = std::make_unique<TestWatcher>(loop, clock, bus.address(), TestWatcher::Options{.host = false});
        auto item = startTelling(environment());
        ASSERT_TRUE(reaches(*item, TrayState::noHost));
        watcher.reset();
        // The state is noHost before and after, so waiting for it with reaches would return at
        // once. The change to wait for is in trayBus.
        ASSERT_TRUE(loop.runUntil([&] { return item->trayBus() == TrayBus::noWatcher; }, 10s));
        loop.runUntilIdle();
        // noHost is announced a second time although the state is the same, because what the bus
        // holds has changed. A listener must expect repeated states.
        EXPECT_EQ(told, (std::vector<std::pair<TrayState, TrayBus>>{{TrayState::noHost, TrayBus::watcher},
                                                                    {TrayState::noHost, TrayBus::noWatcher}}));
    }
    {
        SCOPED_TRACE("a watcher still making its object");
        TestWatcher watcher(loop, clock, bus.address(), TestWatcher::Options{.exported = false});
        auto item = startTelling(environment());
        ASSERT_TRUE(reaches(*item, TrayState::noHost));
        // The watcher refused the registration, but it holds its name, so the tray counts as on
        // its way rather than missing.
        EXPECT_EQ(item->trayBus(), TrayBus::watcher);
    }
}

// A bus that starts a tray's watcher when asked: the registration waits on the watcher starting, and a
// tray is on its way even once the wait has taken too long.
TEST(TrayItemOnABusThatStartsTheWatcher, TellsATrayIsComing) {
    // The watcher's program takes a second and then ends without taking the name.
    PrivateBus bus({{"org.kde.StatusNotifierWatcher", "/bin/sleep 1"}});
    // A plain TEST with its own bus, because the fixture's bus is made without any service it
    // could start.
    ASSERT_TRUE(bus.running()) << bus.problem();
    MainLoop loop;
    ManualClock clock(loop, Date{0});
    TrayItem item(loop, clock);
    item.start({{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    // No watcher holds the name at this point. The item reports one because the bus is able to
    // start it, and it does so before the clock has moved.
    EXPECT_TRUE(loop.runUntil([&] { return item.trayBus() == TrayBus::watcher; }, 10s)) << "the bus's own list wasn't read";
    // Moves the clock by the default time limit for an answer, so the wait on the starting watcher
    // ends in noHost while trayBus keeps its value.
    clock.advance(TrayItemOptions{}.answerLimit);
    loop.runUntilIdle();
    EXPECT_EQ(item.state(), TrayState::noHost);
    EXPECT_EQ(item.trayBus(), TrayBus::watcher);
}

TEST_F(TrayItemTest, AWatcherThatStartsLaterTakesTheItem) {
    auto item = startItem(environment());
    ASSERT_TRUE(reaches(*item, TrayState::noHost));
    // The clock isn't advanced in this test, so the item has to learn of the new watcher from the
    // bus and not from a timed retry.
    TestWatcher watcher(loop, clock, bus.address());
    ASSERT_TRUE(watcher.waitForItems(1));
    ASSERT_TRUE(reaches(*item, TrayState::shown));
    EXPECT_EQ(states, (std::vector<TrayState>{TrayState::noHost, TrayState::shown}));
}

TEST_F(TrayItemTest, AWatcherWhoseObjectCameLateTakesTheItemWhenAHostRegisters) {
    // The watcher answers the first registration as a call to an unknown object: it holds its name but
    // hasn't made its object yet.
    TestWatcher watcher(loop, clock, bus.address(), TestWatcher::Options{.exported = false});
    auto item = startItem(environment());
    ASSERT_TRUE(reaches(*item, TrayState::noHost));
    EXPECT_TRUE(watcher.items().empty());
    // The object must exist before the host is announced, since the announcement is what makes the
    // item register again. The clock stands still, so a timed retry can't be what brings the item
    // in.
    watcher.exportObject();
    watcher.addHost();
    ASSERT_TRUE(watcher.waitForItems(1));
    EXPECT_EQ(watcher.items(), std::vector<std::string>{item->busName()});
    ASSERT_TRUE(reaches(*item, TrayState::shown));
    EXPECT_EQ(states, (std::vector<TrayState>{TrayState::noHost, TrayState::shown}));
}

// A tray whose host is its own says nothing when its object comes: the item tries again by itself, a
// few times and less often each time.
TEST_F(TrayItemTest, AWatcherWhoseObjectCameLateTakesTheItemOnALaterTry) {
    TestWatcher watcher(loop, clock, bus.address(), TestWatcher::Options{.exported = false});
    auto item = startItem(environment());
    ASSERT_TRUE(reaches(*item, TrayState::noHost));
    watcher.exportObject();
    // Gives the item the chance to notice the new object, which it must not: nothing on the bus
    // announces it.
    loop.runUntilIdle();
    // The first pause is 1 s. At 999 ms no try may have been made, and the 1 ms that follows
    // completes the pause.
    clock.advance(999ms);
    loop.runUntilIdle();
    EXPECT_TRUE(watcher.items().empty()) << "tried again before its pause";
    clock.advance(1ms);
    ASSERT_TRUE(watcher.waitForItems(1));
    EXPECT_EQ(watcher.items(), std::vector<std::string>{item->busName()});
    ASSERT_TRUE(reaches(*item, TrayState::shown));
    // Once the registration is accepted, neither a further try nor an answer's time limit is left
    // waiting.
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(TrayItemTest, AWatcherThatKeepsRefusingIsTriedAFewTimesThenLeftAlone) {
    TestWatcher watcher(loop, clock, bus.address(), TestWatcher::Options{.exported = false});
    auto item = startItem(environment());
    // Gives what the item said it would do after each refusal. The text is cut two characters
    // after the semicolon, past the space, so "...; trying again in 1 s" becomes "trying again in
    // 1 s".
    auto tries = [&] {
        std::vector<std::string> out;
        for (const auto& m : logs.messages("tray"))
            if (m.starts_with("The tray's watcher refused the item")) out.push_back(m.substr(m.find(';') + 2));
        return out;
    };
    // Each refusal is answered with the next pause; the clock moves on by that pause once it has been (the
    // answer to a try is awaited in real time, so its own limit must not fall within a step).
    const int pauses[] = {1, 2, 4, 8, 16};
    for (std::size_t refused = 0; refused < std::size(pauses); ++refused) {
        ASSERT_TRUE(loop.runUntil([&] { return tries().size() == refused + 1; }, 10s)) << ::testing::PrintToString(tries());
        clock.advance(std::chrono::seconds(pauses[refused]));
    }
    // Six refusals: the first registration and the five tries that follow the pauses.
    ASSERT_TRUE(loop.runUntil([&] { return tries().size() == 6; }, 10s)) << ::testing::PrintToString(tries());
    loop.runUntilIdle();
    EXPECT_EQ(tries(), (std::vector<std::string>{"trying again in 1 s", "trying again in 2 s", "trying again in 4 s",
                                                 "trying again in 8 s", "trying again in 16 s",
                                                 "not trying again until a tray host comes"}));
    // With no timer left, the item has really stopped and doesn't merely wait longer.
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_EQ(item->state(), TrayState::noHost);
    // Six refusals still make one message about the missing host.
    EXPECT_EQ(noHostLines(logs).size(), 1u);
    // A host coming still brings it in.
    watcher.exportObject();
    watcher.addHost();
    ASSERT_TRUE(watcher.waitForItems(1));
    ASSERT_TRUE(reaches(*item, TrayState::shown));
}

TEST_F(TrayItemTest, AHostThatLeavesWhileItsWatcherStaysIsNoHost) {
    TestWatcher watcher(loop, clock, bus.address(), TestWatcher::Options{.host = false});
    auto item = startItem(environment());
    ASSERT_TRUE(reaches(*item, TrayState::noHost));
    // The second round brings a host on a new connection, so the item can't get by with watching
    // just the first one.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The host has a bus connection of its own, so destroying the peer makes it leave the bus
        // while the watcher stays.
        auto host = std::make_unique<BusPeer>(loop, clock, bus.address());
        ASSERT_TRUE(host->call("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                               "RegisterStatusNotifierHost",
                               [](sd_bus_message* m) { sd_bus_message_append(m, "s", "org.kde.StatusNotifierHost-1"); })
                        .ok());
        ASSERT_TRUE(reaches(*item, TrayState::shown));
        // The watcher forgets the host and says nothing.
        host.reset();
        // Waits until the watcher itself has dropped the host, so that asking it again would give
        // the new answer.
        ASSERT_TRUE(loop.runUntil([&] { return !watcher.hostRegistered(); }, 10s));
        ASSERT_TRUE(reaches(*item, TrayState::noHost));
    }
    // noHost at the start, then shown and noHost for each of the two rounds.
    EXPECT_EQ(states, (std::vector<TrayState>{TrayState::noHost, TrayState::shown, TrayState::noHost, TrayState::shown,
                                              TrayState::noHost}));
}

TEST_F(TrayItemTest, AWatcherThatNeverAnswersIsNoHostAfterTheLimit) {
    TestWatcher watcher(loop, clock, bus.address(), TestWatcher::Options{.answers = false});
    auto item = startItem(environment());
    ASSERT_TRUE(watcher.waitForItems(1));
    // The watcher has the item on its list but holds back its answer, so running the loop dry
    // changes nothing and just the clock can end the wait.
    loop.runUntilIdle();
    // The limit is 5 s: after 4 s the item is still waiting, and 1 s more ends it. The state is
    // read without running the loop again, so the change has to happen within advance.
    clock.advance(4s);
    EXPECT_EQ(item->state(), TrayState::waiting);
    clock.advance(1s);
    EXPECT_EQ(item->state(), TrayState::noHost);
    EXPECT_EQ(noHostLines(logs),
              std::vector<std::string>{"No tray host (the tray's watcher didn't answer): the menu-bar item isn't shown in the tray"});
}

TEST_F(TrayItemTest, TheBusGoingAwayIsNoHostNotACrash) {
    TestWatcher watcher(loop, clock, bus.address());
    auto item = startItem(environment());
    ASSERT_TRUE(reaches(*item, TrayState::shown));
    bus.kill();
    ASSERT_TRUE(reaches(*item, TrayState::noHost));
    EXPECT_EQ(noHostLines(logs),
              std::vector<std::string>{"No tray host (the session bus closed): the menu-bar item isn't shown in the tray"});
    // The label differs from the one shown before, so the item has a change it would normally
    // announce. With the connection gone this must neither crash nor alter the state.
    TrayLook changed = sampleLook();
    changed.label = "99%";
    item->show(changed);
    loop.runUntilIdle();
    EXPECT_EQ(item->state(), TrayState::noHost);
}

}  // namespace
}  // namespace velto::platform
