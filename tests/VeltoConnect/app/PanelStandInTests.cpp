// When the panel window stands in for a tray item that doesn't show, at a launch at login and any other.

#include <gtest/gtest.h>

#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/Date.h"
#include "VeltoConnect/app/PanelStandIn.h"

namespace velto::connect {
namespace {

using platform::Duration;
using platform::TrayState;

struct StandIn : ::testing::Test {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date::fromUnix(1.8e9)};
    int opened = 0;
};

TEST_F(StandIn, WithoutALoginTheWindowStandsInAtOnce) {
    PanelStandIn standIn(clock, false, [this] { ++opened; });
    standIn.trayState(TrayState::noHost);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(standIn.waiting());
}

// At login the tray gets until `loginWait` after the launch; what it does meanwhile decides.
TEST_F(StandIn, AtLoginTheTrayGetsAMomentFromTheLaunch) {
    const struct {
        const char* what;
        std::vector<std::pair<double, TrayState>> steps;  // seconds after the launch, the item's state
        int opened;
    } cases[] = {
        {"no tray comes", {{0.1, TrayState::noHost}}, 1},
        {"the tray comes a second later", {{0.1, TrayState::noHost}, {1.2, TrayState::waiting}, {1.3, TrayState::shown}}, 0},
        {"a watcher comes without a host in time", {{0.1, TrayState::noHost}, {1, TrayState::waiting}, {1.1, TrayState::noHost}}, 1},
        {"the item's first answer comes late", {{4.9, TrayState::noHost}}, 1},
        {"the first answer comes after the wait", {{6, TrayState::noHost}}, 1},
        {"shown, then the tray goes after the wait", {{0.5, TrayState::shown}, {7, TrayState::noHost}}, 1},
        {"asking a watcher that came just as the wait ends", {{0.1, TrayState::noHost}, {4.9, TrayState::waiting}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        opened = 0;
        PanelStandIn standIn(clock, true, [this] { ++opened; });
        double at = 0;
        for (const auto& [when, state] : c.steps) {
            clock.advance(Duration(when - at));
            at = when;
            standIn.trayState(state);
        }
        clock.advance(Duration(PanelStandIn::loginWait.count() + 10 - at));
        EXPECT_EQ(opened, c.opened);
    }
}

TEST_F(StandIn, AtLoginTheWindowOpensWhenTheWaitEndsNotBefore) {
    PanelStandIn standIn(clock, true, [this] { ++opened; });
    clock.advance(Duration(1));
    standIn.trayState(TrayState::noHost);
    standIn.trayState(TrayState::noHost);
    clock.advance(PanelStandIn::loginWait - Duration(1.1));
    EXPECT_EQ(opened, 0);
    clock.advance(Duration(0.1));
    EXPECT_EQ(opened, 1);
    // Once the wait is over the window stands in at once, as on any launch.
    standIn.trayState(TrayState::shown);
    standIn.trayState(TrayState::noHost);
    EXPECT_EQ(opened, 2);
}

}  // namespace
}  // namespace velto::connect
