// The application delegate and the menu-bar label over a central model: asks kept until the label
// appears, the repeat filter, reopen, what a later copy hands over, the first window decision, and the
// label's mark and percent.

#include <gtest/gtest.h>

#include <fstream>

#include "Platform/foundation/Date.h"
#include "Platform/log/LogCapture.h"
#include "Platform/ui/Dump.h"
#include "Platform/ui/Query.h"
#include "Platform/ui/Scene.h"
#include "VeltoConnect/app/ConnectApp.h"
#include "VeltoConnect/app/ConnectScenes.h"
#include "VeltoConnect/app/MenuBarLabel.h"
#include "VeltoConnect/providers/ProviderLogo.h"
#include "tests/VeltoConnect/app/ConnectModelFixture.h"

namespace velto::connect {
namespace {

using platform::Duration;

// Keeps a list of the window actions' calls in the order they run, so a test can compare whole
// sequences of closes and opens, not just which window ended up open.
struct AppFixture : test::ConnectModelFixture {
    // The window actions' calls, as "open panel", "close away", ...
    std::vector<std::string> calls;

    // The delegate gets the model first and the window actions come second, so an ask kept until
    // now reaches the model while it still has nothing to open a window with. Both actions append
    // to this fixture's list, so a test that cares about later calls clears the list after this.
    void appear(ConnectAppDelegate& delegate) {
        delegate.labelAppeared(*model);
        labelTask(
            *model, [this](const std::string& id) { calls.push_back("open " + id); },
            [this](const std::string& id) { calls.push_back("close " + id); });
    }
    // Builds the calls expected when a window opens alone: a close for each of the other windows,
    // in the order LaunchWindows gives them, then the open. The tests compare exact vectors, so an
    // open before the closes would fail.
    static std::vector<std::string> only(const std::string& id) {
        std::vector<std::string> out;
        for (const auto& other : LaunchWindows::others(id)) out.push_back("close " + other);
        out.push_back("open " + id);
        return out;
    }
};

TEST_F(AppFixture, AsksWaitForTheLabelAndAnyWindowAskBeforeItsActionsOpensThePanel) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> urls;
        std::vector<std::string> opened;
    };
    // The away address expects the panel because it arrives before the window actions are there.
    // In the last case one address has a foreign scheme and the other a key that is merely longer
    // than "panel", so neither is an ask and nothing opens.
    const Case cases[] = {
        {{}, {}, {}},
        {{"--show-panel"}, {}, only("panel")},
        {{}, {"velto-connect://away/"}, only("panel")},
        {{}, {"VELTO-CONNECT:start"}, only("panel")},
        {{}, {"https://velto-connect/panel", "velto-connect://panels"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments) + ::testing::PrintToString(c.urls));
        make();
        calls.clear();
        ConnectAppDelegate delegate(c.arguments, clock);
        // The addresses are sent before the label appears, so the delegate has no model yet and
        // has to keep them.
        for (const auto& url : c.urls) delegate.openURL(url);
        appear(delegate);
        EXPECT_EQ(calls, c.opened);
        // Both places an ask can wait, the delegate's list and the model's panel flag, must be
        // empty by now, or the next appearance would open the panel again.
        EXPECT_TRUE(delegate.waiting().empty());
        EXPECT_FALSE(model->windows.panelWaiting);
        // The label appearing again only replaces the actions.
        calls.clear();
        appear(delegate);
        EXPECT_TRUE(calls.empty());
        model.reset();
    }
}

TEST_F(AppFixture, OnceTheModelIsThereAsksOpenTheirWindowAndRepeatsWithinASecondAreDropped) {
    make();
    ConnectAppDelegate delegate({}, clock);
    appear(delegate);
    delegate.openURL("velto-connect://away");
    // Another spelling of the address just sent, at the same clock time. The filter compares the
    // ask and not the text, so this one is dropped and the away window opens once.
    delegate.openURL("velto-connect:/away/");
    EXPECT_EQ(calls, only("away"));
    clock.advance(Duration(0.5));
    delegate.openURL("velto-connect://panel");
    // Away was accepted at 0 s and the panel at 0.5 s, so this away comes at 1.5 s. It passes
    // because the last accepted ask was the panel, and more than a second has gone by since the
    // first away anyway.
    clock.advance(Duration(1));
    delegate.openURL("velto-connect://away");
    std::vector<std::string> expected = only("away");
    for (const auto& id : {"panel", "away"})
        for (const auto& call : only(id)) expected.push_back(call);
    EXPECT_EQ(calls, expected);
}

// A start ask that a hub already running here refuses shows the panel with the reason, not only the file.
TEST_F(AppFixture, AStartAskRefusedShowsThePanelWithItsReason) {
    // An empty hub file in the test's home is enough for the model to take a hub as set up, which
    // is what makes it refuse the start.
    temp.write("home/.velto/app/hub.mjs", "");
    make();
    ConnectAppDelegate delegate({}, clock);
    appear(delegate);
    calls.clear();
    delegate.handOver({"start"});
    EXPECT_EQ(calls, only("panel"));
    ConnectScenes scenes(*model, ImageBook::shared());
    // The panel is drawn from the same model that took the ask, so the reason must have been kept
    // there for the view to find it.
    const ui::Node tree = ui::Scene([&] { return scenes.panel(); }).render();
    EXPECT_TRUE(ui::hasText(tree, "Velto is already running on this computer.")) << ui::dump(tree);
}

TEST_F(AppFixture, AReopenOpensThePanelUnlessAStartAskJustCame) {
    make();
    ConnectAppDelegate delegate({}, clock);
    delegate.reopen();
    EXPECT_EQ(delegate.waiting(), std::vector<ConnectAsk>{ConnectAsk::panel}) << "kept until the label appears";
    appear(delegate);
    EXPECT_EQ(calls, only("panel"));

    calls.clear();
    // The two asks arrive at the same clock time and give one opening of the panel, the one that
    // shows the refusal.
    delegate.handOver({"start", "reopen"});
    EXPECT_EQ(calls, only("panel")) << "a start this copy can't make shows why, and a reopen right after it does nothing";
    calls.clear();
    // Two seconds later the reopen counts again. The unknown word is skipped without stopping the
    // rest, so the panel and then the away window open, in the order handed over.
    clock.advance(Duration(2));
    delegate.handOver({"bogus", "reopen", "away"});
    std::vector<std::string> expected = only("panel");
    for (const auto& call : only("away")) expected.push_back(call);
    EXPECT_EQ(calls, expected);
}

// Without a tray item the panel is the application: another window opens beside it, and when the panel
// was closed meanwhile it comes back as the other window goes. With one, a window stands alone.
TEST_F(AppFixture, WithoutATrayThePanelStaysAndComesBackWhenAnotherWindowCloses) {
    for (const bool noTray : {true, false}) {
        SCOPED_TRACE(noTray ? "no tray" : "tray");
        make();
        model->panelIsTheApplication = [noTray] { return noTray; };
        ConnectAppDelegate delegate({}, clock);
        appear(delegate);
        calls.clear();
        delegate.handOver({"welcome"});
        model->openAwayWindow();
        // Without a tray, opening welcome closes away but not the panel, and opening away then
        // closes just welcome. With a tray, each opening also closes the panel, as the full list
        // of others shows.
        if (noTray)
            EXPECT_EQ(calls, (std::vector<std::string>{"close away", "open welcome", "close welcome", "open away"}));
        else
            EXPECT_EQ(calls, [] {
                auto both = only("welcome");
                for (const auto& call : only("away")) both.push_back(call);
                return both;
            }());
        calls.clear();
        // The two closings together give a single opening of the panel without a tray, and no call
        // at all with one.
        model->windowClosed("away");
        model->windowClosed("panel");
        EXPECT_EQ(calls, noTray ? std::vector<std::string>{"open panel"} : std::vector<std::string>{});
        model.reset();
    }
}

TEST_F(AppFixture, OnTheTestDesktopTheFirstWindowIsThePanelOrTheAwayWindow) {
    // The value is matched as written: "away" picks the away window, while "Away" falls back to
    // the panel just as an unset variable does.
    for (const auto& [open, target] : std::vector<std::pair<std::optional<std::string>, std::string>>{
             {std::nullopt, "panel"}, {"away", "away"}, {"Away", "panel"}}) {
        environment["VELTO_BOT_DESKTOP"] = "1";
        // The environment belongs to the fixture and outlives a round of the loop, so the unset
        // case has to erase the variable for the table to work in any order.
        if (open) environment["VELTO_TEST_OPEN"] = *open;
        else environment.erase("VELTO_TEST_OPEN");
        make();
        calls.clear();
        ConnectAppDelegate delegate({}, clock);
        appear(delegate);
        EXPECT_EQ(calls, only(target)) << open.value_or("unset");
        model.reset();
    }
}

TEST_F(AppFixture, FourSecondsAfterALaunchAtLoginTheCompanionAppIsLookedAt) {
    make();
    struct Case {
        std::vector<std::string> arguments;
        double uptime;
        bool atLogin;
    };
    // The first case is due by its argument although the computer has been up for 5000 s. The
    // other two stand on either side of the limit: 599 s still counts as a launch at login, 600 s
    // doesn't.
    for (const Case& c : {Case{{"--at-login"}, 5000, true}, Case{{}, 599, true}, Case{{}, 600, false}}) {
        SCOPED_TRACE(c.uptime);
        // A clock of its own for each case, as the uptime is given when the clock is made. It
        // shares the fixture's loop and starts at the fixture's time.
        platform::ManualClock launchClock(loop, clock.now(), Duration(c.uptime));
        platform::LogCapture log;
        ConnectAppDelegate delegate(c.arguments, launchClock);
        delegate.willFinishLaunching(c.arguments);
        EXPECT_EQ(delegate.startedAtLogin(), c.atLogin);
        delegate.labelAppeared(*model);
        delegate.didFinishLaunching();
        // 3.9 s and then 0.1 s bring the clock to the four seconds: nothing may be logged before,
        // and the line must be there as soon as they are reached.
        launchClock.advance(Duration(3.9));
        EXPECT_TRUE(log.messages("login").empty());
        launchClock.advance(Duration(0.1));
        // Nothing of the hub is installed in the test's home: the app isn't opened.
        EXPECT_EQ(log.messages("login"), c.atLogin ? std::vector<std::string>{"At login: opening Velto false"} : std::vector<std::string>{});
    }
}

TEST_F(AppFixture, TheLabelShowsTheMarkAndTheFullestFiveHourLimit) {
    std::filesystem::create_directories(folder());
    // Times are written relative to the manual clock, since the model judges the reset by that
    // clock and not by the real one.
    auto stamp = [this](double fromNow) { return platform::iso8601::writeMillis(clock.now() + Duration(fromNow)); };
    std::ofstream(folder() / "usage.json")
        << "{\"accounts\":[{\"bot\":\"claude\",\"limits\":[{\"id\":\"five_hour\",\"usedPercent\":82,\"resetsAt\":\"" + stamp(600) + "\"}]}]}";
    make();
    // The label is a value taken from the model at this moment. It doesn't follow later changes,
    // which is why it is taken again after the reset below.
    MenuBarLabel label = MenuBarLabel::of(*model);
    EXPECT_EQ(label.mark, Mark::warning) << "no state.json: not set up";
    ASSERT_EQ(label.percent, "82%");
    ui::Scene scene([&] { return ui::view(label); });
    const ui::Node tree = scene.render();
    EXPECT_NE(ui::findSymbol(tree, "exclamationmark.triangle.fill"), nullptr);
    EXPECT_NE(ui::dump(tree).find("5-hour limit 82% used"), std::string::npos) << ui::dump(tree);
    EXPECT_EQ(label.windowTitle(), "Velto Connect \u2014 82%");

    // Once the window resets, the mark is left, and beside a warning what it warns of.
    clock.advance(Duration(601));
    ASSERT_TRUE(lookUntil([&] { return !model->percent(); }));
    label = MenuBarLabel::of(*model);
    EXPECT_FALSE(label.percent);
    const ui::Node bare = ui::Scene([&] { return ui::view(label); }).render();
    EXPECT_EQ(ui::dump(bare).find("used"), std::string::npos);
    EXPECT_TRUE(ui::hasText(bare, "Not set up")) << ui::dump(bare);
    EXPECT_EQ(label.windowTitle(), "Velto Connect");
}

}  // namespace
}  // namespace velto::connect
