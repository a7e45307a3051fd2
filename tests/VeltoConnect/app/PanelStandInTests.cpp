// When the panel window stands in for a tray item that doesn't show, at a start by the login entry and
// any other, and how the tray and the window hand the label and the panel over.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/Date.h"
#include "VeltoConnect/app/PanelStandIn.h"
#include "VeltoConnect/app/TrayHandOff.h"

namespace velto::connect {
namespace {

using platform::Duration;
using platform::TrayBus;
using platform::TrayState;

struct StandIn : ::testing::Test {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date::fromUnix(1.8e9)};
    int opened = 0;
};

TEST_F(StandIn, WithoutTheLoginEntryTheWindowStandsInAtOnce) {
    for (TrayBus bus : {TrayBus::none, TrayBus::noWatcher, TrayBus::watcher}) {
        opened = 0;
        PanelStandIn standIn(clock, false, [this] { ++opened; });
        standIn.trayState(TrayState::noHost, bus);
        EXPECT_EQ(opened, 1);
        EXPECT_FALSE(standIn.waiting());
    }
}

// At a start by the login entry the tray gets a moment from the launch, longer while its watcher is
// there without a host; what it does meanwhile decides.
TEST_F(StandIn, AtLoginTheTrayGetsAMomentFromTheLaunch) {
    const struct {
        const char* what;
        std::vector<std::tuple<double, TrayState, TrayBus>> steps;  // seconds after the launch, the item's state
        int opened;
        double openedAt;  // seconds after the launch, when it opened
    } cases[] = {
        {"no session bus", {{0.1, TrayState::noHost, TrayBus::none}}, 1, 0.1},
        {"no tray comes", {{0.1, TrayState::noHost, TrayBus::noWatcher}}, 1, 5},
        {"the tray comes a second later",
         {{0.1, TrayState::noHost, TrayBus::noWatcher}, {1.2, TrayState::waiting, TrayBus::noWatcher}, {1.3, TrayState::shown, TrayBus::watcher}},
         0, 0},
        {"the item's first answer comes late", {{4.9, TrayState::noHost, TrayBus::noWatcher}}, 1, 5},
        {"the first answer comes after the wait", {{6, TrayState::noHost, TrayBus::noWatcher}}, 1, 6},
        {"shown, then the tray goes after the wait", {{0.5, TrayState::shown, TrayBus::watcher}, {7, TrayState::noHost, TrayBus::noWatcher}}, 1, 7},
        {"asking a watcher that came just as the wait ends", {{0.1, TrayState::noHost, TrayBus::noWatcher}, {4.9, TrayState::waiting, TrayBus::noWatcher}}, 0, 0},
        {"a watcher whose host comes after the short wait",
         {{0.1, TrayState::noHost, TrayBus::watcher}, {12, TrayState::shown, TrayBus::watcher}}, 0, 0},
        {"a watcher that never gets a host", {{0.1, TrayState::noHost, TrayBus::watcher}}, 1, 25},
        {"a watcher that comes without a host, late", {{0.1, TrayState::noHost, TrayBus::noWatcher}, {3, TrayState::noHost, TrayBus::watcher}}, 1, 25},
        {"a watcher without a host that goes after the short wait",
         {{0.1, TrayState::noHost, TrayBus::watcher}, {8, TrayState::noHost, TrayBus::noWatcher}}, 1, 8},
        {"the bus closes while waiting", {{0.1, TrayState::noHost, TrayBus::watcher}, {2, TrayState::noHost, TrayBus::none}}, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        opened = 0;
        double openedAt = 0;
        double at = 0;
        PanelStandIn standIn(clock, true, [&] {
            ++opened;
            openedAt = at;
        });
        auto advanceTo = [&](double when) {
            // In tenths, so that the opening shows when it happened.
            while (at + 0.05 < when) {
                clock.advance(Duration(0.1));
                at += 0.1;
            }
        };
        for (const auto& [when, state, bus] : c.steps) {
            advanceTo(when);
            standIn.trayState(state, bus);
        }
        advanceTo(PanelStandIn::startingTrayWait.count() + 10);
        EXPECT_EQ(opened, c.opened);
        if (c.opened) EXPECT_NEAR(openedAt, c.openedAt, 0.11);
    }
}

TEST_F(StandIn, AtLoginTheWindowOpensWhenTheWaitEndsNotBefore) {
    PanelStandIn standIn(clock, true, [this] { ++opened; });
    clock.advance(Duration(1));
    standIn.trayState(TrayState::noHost, TrayBus::noWatcher);
    standIn.trayState(TrayState::noHost, TrayBus::noWatcher);
    clock.advance(PanelStandIn::loginWait - Duration(1.1));
    EXPECT_EQ(opened, 0);
    clock.advance(Duration(0.1));
    EXPECT_EQ(opened, 1);
    // Once the wait is over the window stands in at once, as on any launch.
    standIn.trayState(TrayState::shown, TrayBus::watcher);
    standIn.trayState(TrayState::noHost, TrayBus::noWatcher);
    EXPECT_EQ(opened, 2);
}

struct HandOff : StandIn {
    std::vector<std::string> said;

    TrayHandOff::Actions actions() {
        return {.openWindow = [this] { said.push_back("open"); },
                .labelAppeared = [this] { said.push_back("label"); },
                .panelShown = [this] { said.push_back("shown"); },
                .panelClosed = [this] { said.push_back("closed"); }};
    }
};

// Only the login entry's start waits for a tray: a start by hand soon after the machine starts (which
// counts as at login for the companion app) opens the window at once.
TEST_F(HandOff, OnlyTheLoginEntrysStartWaitsForATray) {
    platform::ManualClock justBooted(loop, platform::Date::fromUnix(1.8e9), Duration(100));
    {
        TrayHandOff byHand(justBooted, {"velto-connect"}, actions());
        byHand.trayChanged(TrayState::noHost, TrayBus::noWatcher);
        EXPECT_EQ(said, std::vector<std::string>{"open"});
    }
    said.clear();
    TrayHandOff atLogin(justBooted, {"velto-connect", "--at-login"}, actions());
    atLogin.trayChanged(TrayState::noHost, TrayBus::noWatcher);
    EXPECT_TRUE(said.empty());
    EXPECT_TRUE(atLogin.waiting());
    justBooted.advance(PanelStandIn::loginWait);
    EXPECT_EQ(said, std::vector<std::string>{"open"});
}

TEST_F(HandOff, TheLabelAppearsWithTheTrayItemOrTheWindowAndThePanelShowsWhileEitherDoes) {
    TrayHandOff handOff(clock, {"velto-connect"}, actions());
    handOff.trayChanged(TrayState::waiting, TrayBus::noWatcher);
    handOff.trayChanged(TrayState::noHost, TrayBus::noWatcher);
    EXPECT_EQ(said, std::vector<std::string>{"open"});
    said.clear();
    handOff.windowShown();
    EXPECT_EQ(said, (std::vector<std::string>{"shown", "label"}));
    said.clear();
    // The tray comes: the item takes the label too, and the window stays.
    handOff.trayChanged(TrayState::shown, TrayBus::watcher);
    EXPECT_EQ(said, std::vector<std::string>{"label"});
    said.clear();
    handOff.hangingShown();
    handOff.windowClosed();
    EXPECT_TRUE(said.empty()) << "the item's panel still shows";
    handOff.hangingClosed();
    handOff.hangingClosed();
    EXPECT_EQ(said, std::vector<std::string>{"closed"});
}

}  // namespace
}  // namespace velto::connect
