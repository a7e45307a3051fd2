/*
 * Checks when a window opened by the window host is hidden, moved and shown again, with the bot
 * desktop switch off and on. Opening the scene makes the host hand its window to a callback, which
 * puts it inside a recording wrapper and gives that wrapper to ConnectDesktop. The wrapper and the
 * recording spaces note what they are told, then pass it on to the real window and desktops.
 * Placement waits for the loop, so each test step turns it before reading the records.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/ui/screen/WindowHost.h"
#include "Platform/workspace/DesktopSpaces.h"
#include "VeltoConnect/connect/ConnectDesktop.h"
#include "tests/support/display/XvfbServer.h"

namespace velto::connect {
namespace {

// This machine's desktops, with the moves written down.
class SeenSpaces final : public platform::DesktopSpaces {
public:
    platform::ManagedSpaceID activeSpace() override { return local.activeSpace(); }
    platform::PropertyList managedDisplaySpaces() override { return local.managedDisplaySpaces(); }
    // Keeps window numbers only, in one flat list: two windows in one call count as two moves, and
    // the target space isn't kept.
    void moveWindows(const std::vector<std::int64_t>& windows, platform::ManagedSpaceID space) override {
        for (auto window : windows) moves.push_back(window);
        local.moveWindows(windows, space);
    }
    platform::PropertyList spacesForWindows(int mask, const std::vector<std::int64_t>& windows) override {
        return local.spacesForWindows(mask, windows);
    }
    platform::LocalDesktopSpaces local;
    std::vector<std::int64_t> moves;
};

// The host's window for one scene, with what placement did to it written down.
class SeenWindow final : public DesktopWindow {
public:
    bool visible() const override { return inner->visible(); }
    std::int64_t number() const override { return inner->number(); }
    void setAlpha(double alpha) override {
        alphas.push_back(alpha);
        inner->setAlpha(alpha);
    }
    void setIgnoresMouse(bool ignores) override {
        ignoring = ignores;
        inner->setIgnoresMouse(ignores);
    }
    // Null until the host's callback sets it; the forwarding methods need it set before they are
    // called.
    std::shared_ptr<DesktopWindow> inner;
    // Each value in order, so hiding and then showing reads {0, 1}.
    std::vector<double> alphas;
    bool ignoring = false;
};

class DesktopPlacement : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        const velto::test::XvfbServer& server = velto::test::sharedXvfb();
        // A skip in SetUp also keeps the test body from running, so no window is opened without a
        // server.
        if (!server.running()) GTEST_SKIP() << "No X server for drawing windows: " << server.problem();
        display_ = std::make_unique<velto::test::UseDisplay>(server);
        host.add({"panel", {}, 320, [] { return ui::Text("Velto Connect"); }, {}, {}, {}, {},
                  [this](const std::shared_ptr<DesktopWindow>& window) {
                      // The host hands over one window for the scene, however often it opens.
                      if (seen.inner) {
                          EXPECT_EQ(seen.inner, window);
                      }
                      // Set before shown() is called, since the wrapper forwards to it.
                      seen.inner = window;
                      desktop.shown(seenOwner);
                  }});
    }

    // Declared first, so destroyed last: the display outlasts the host and its windows.
    std::unique_ptr<velto::test::UseDisplay> display_;
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date::fromUnix(1741082400)};
    ui::screen::WindowHost host{loop, clock};
    SeenSpaces spaces;
    ConnectDesktop desktop{loop, clock, spaces, GetParam()};
    std::shared_ptr<SeenWindow> seenOwner = std::make_shared<SeenWindow>();
    // Bound to the object above, so it must be declared after it.
    SeenWindow& seen = *seenOwner;
};

TEST_P(DesktopPlacement, AWindowTheHostOpensWaitsHiddenUntilItLandsOnTheBotDesktop) {
    ASSERT_TRUE(host.open("panel")) << host.problem().value_or("");
    ASSERT_TRUE(seen.inner);
    ASSERT_GT(seen.number(), 0);
    EXPECT_TRUE(seen.visible());
    if (!GetParam()) {
        loop.runUntilIdle();
        // Twice the retry delay, so a retry left waiting would have run before the records are
        // found empty.
        clock.advance(ConnectDesktop::retryAfter * 2);
        EXPECT_TRUE(seen.alphas.empty()) << "with the switch off no window is made transparent";
        EXPECT_TRUE(spaces.moves.empty());
        return;
    }
    EXPECT_EQ(seen.alphas, std::vector<double>{0});
    EXPECT_TRUE(seen.ignoring);
    EXPECT_TRUE(spaces.moves.empty()) << "placed on the next turn of the loop, not at once";

    loop.runUntilIdle();
    EXPECT_EQ(spaces.moves, std::vector<std::int64_t>{seen.number()});
    EXPECT_EQ(seen.alphas, (std::vector<double>{0, 1}));
    EXPECT_FALSE(seen.ignoring);

    // Closed, the scene's window has no number; opened again it is neither hidden nor moved again.
    host.close("panel");
    EXPECT_FALSE(seen.visible());
    EXPECT_EQ(seen.number(), 0);
    ASSERT_TRUE(host.open("panel"));
    loop.runUntilIdle();
    EXPECT_GT(seen.number(), 0);
    // A second placing would have made this {0, 1, 0, 1}.
    EXPECT_EQ(seen.alphas, (std::vector<double>{0, 1}));
    EXPECT_EQ(spaces.moves.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(BotDesktopSwitch, DesktopPlacement, ::testing::Bool());

}  // namespace
}  // namespace velto::connect
