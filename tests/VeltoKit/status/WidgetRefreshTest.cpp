// The widget reload gate on a manual clock, the saved-read names, and the usage watch.

#include "VeltoKit/status/WidgetRefresh.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "Platform/widgetkit/WidgetCenter.h"
#include "VeltoKit/status/UsageWatch.h"
#include "VeltoKit/status/WidgetKind.h"

namespace velto::kit {
namespace {

using platform::Date;
using platform::Duration;

const Date refreshT0 = Date::fromUnix(1741082400);

// The gate is given the loop, the clock and the centre, so it is declared after them and destroyed
// first.
struct Widgets {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, refreshT0};
    // Reloads are stamped from the manual clock, so their times can be compared exactly.
    platform::WidgetCenter centre{[this] { return clock.now(); }};
    WidgetRefresh refresh{loop, clock, centre};

    // Seconds after t0 of each reload of both kinds, checking that both came in their order.
    std::vector<double> reloads() {
        // Runs what is waiting on the loop first, so that a reload already due is counted.
        loop.runUntilIdle();
        std::vector<double> at;
        auto all = centre.reloads();
        EXPECT_EQ(all.size() % 2, 0u);
        // Steps through in pairs, one reload of each kind. The bound skips a lone last entry,
        // which the even-size check above has already reported.
        for (size_t i = 0; i + 1 < all.size(); i += 2) {
            EXPECT_EQ(all[i].kind, "project-progress");
            EXPECT_EQ(all[i + 1].kind, "plan-limits");
            EXPECT_EQ(all[i].at, all[i + 1].at);
            at.push_back((all[i].at - refreshT0).count());
        }
        return at;
    }
    // Takes seconds since refreshT0, not since the last call, so calls must go forward in time.
    // The clock moves first, which fires any delayed reload that is due before the new change is
    // reported.
    void changedAt(double seconds) {
        clock.advance(refreshT0 + Duration(seconds) - clock.now());
        refresh.changed(clock.now());
        loop.runUntilIdle();
    }
};

// A clock that never fires, for a gate whose loop goes first.
struct StillClock final : platform::Clock {
    Date now() const override { return refreshT0; }
    Duration uptime() const override { return Duration(1); }
    platform::TimerHandle after(Duration, std::function<void()>) override { return {}; }
    void afterOffLoop(Duration, std::function<void()>) override {}
};

// The process's gate outlives the main loop: a change reported after the loop has gone asks nothing of it.
TEST(WidgetRefreshGate, AChangeAfterTheLoopHasGoneIsDropped) {
    StillClock clock;
    platform::WidgetCenter centre{[&] { return clock.now(); }};
    auto loop = std::make_unique<platform::MainLoop>();
    WidgetRefresh refresh(*loop, clock, centre);
    // The first change reloads at once without the loop being run. This gives the two entries, one
    // for each kind, that the final count expects.
    refresh.changed(refreshT0);
    loop.reset();
    // Would wait for the end of the minute on the loop, from another thread.
    std::thread([&] { refresh.changed(refreshT0 + Duration(1)); }).join();
    // The same from this thread: with the loop gone, a change inside the minute is dropped here
    // too.
    refresh.changed(refreshT0 + Duration(2));
    EXPECT_EQ(centre.reloads().size(), 2u);
}

TEST(WidgetKind, CacheNameIsTheWordAndTwelveHexDigitsOfTheKey) {
    EXPECT_EQ(WidgetKind::cacheName(WidgetKind::limits, ""), "plan-limits.e3b0c44298fc");
    EXPECT_EQ(WidgetKind::cacheName("limits", ""), "limits.e3b0c44298fc");
    const std::string name = WidgetKind::cacheName("limits", "vk_secret_key");
    EXPECT_EQ(name, WidgetKind::cacheName("limits", "vk_secret_key"));
    EXPECT_EQ(name.size(), std::string("limits.").size() + 12);
    // The key goes into the name only as a digest, so the name can be used openly without showing
    // it. Equal keys must still give equal names, or a saved read would not be found again.
    EXPECT_EQ(name.find("vk_secret_key"), std::string::npos);
    // Starts at 7, the length of "limits.", so only the part after the dot has to be hex digits.
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 7), std::string::npos);
    EXPECT_EQ(WidgetKind::all[0], "project-progress");
    EXPECT_EQ(WidgetKind::all[1], "plan-limits");
}

TEST(WidgetRefresh, ABurstGivesOneReloadNowAndOneAtTheEndOfTheMinute) {
    Widgets w;
    w.changedAt(0);  // the gate starts in the distant past
    EXPECT_EQ(w.reloads(), (std::vector<double>{0}));
    w.changedAt(10);
    w.changedAt(20);
    // The changes at 10 and 20 share one timer, due 60 seconds after the reload at 0, not after
    // either change.
    EXPECT_EQ(w.clock.pendingTimers(), 1u);
    w.changedAt(59);
    EXPECT_EQ(w.reloads(), (std::vector<double>{0}));
    w.changedAt(60);  // the delayed reload falls due first and stamps the gate
    EXPECT_EQ(w.reloads(), (std::vector<double>{0, 60}));
    // The change at 60 already set a timer for 120, so these two add nothing.
    w.changedAt(70);
    w.changedAt(119);
    EXPECT_EQ(w.reloads(), (std::vector<double>{0, 60}));
    w.changedAt(120);  // comes just after the reload it waited for, so it waits for the next minute
    EXPECT_EQ(w.reloads(), (std::vector<double>{0, 60, 120}));
    w.changedAt(180);
    EXPECT_EQ(w.reloads(), (std::vector<double>{0, 60, 120, 180}));
}

TEST(WidgetRefresh, ACallAMinuteAfterTheLastReloadReloadsAtOnce) {
    Widgets w;
    w.changedAt(0);
    // Exactly 60 seconds counts as a full minute. No timer was waiting this time, so the change
    // itself reloads, and none is left behind.
    w.changedAt(60);
    EXPECT_EQ(w.reloads(), (std::vector<double>{0, 60}));
    EXPECT_EQ(w.clock.pendingTimers(), 0u);
}

TEST(WidgetRefresh, ReloadNowLeavesTheGateAlone) {
    Widgets w;
    w.changedAt(0);
    w.clock.advance(Duration(30));
    w.refresh.reloadNow();
    EXPECT_EQ(w.reloads(), (std::vector<double>{0, 30}));
    // Had the forced reload at 30 moved the gate, this change would have waited until 90.
    w.changedAt(60);  // still a minute after the gate's own reload, not the forced one
    EXPECT_EQ(w.reloads(), (std::vector<double>{0, 30, 60}));
}

TEST(WidgetRefresh, AClockSetBackStillReloadsWithinAMinute) {
    Widgets w;
    w.changedAt(0);
    // The last reload now lies an hour ahead. Waiting until a minute past it would take 3660
    // seconds, so the wait has to be held to 60.
    w.clock.setNow(refreshT0 - Duration(3600));
    w.refresh.changed(w.clock.now());
    w.loop.runUntilIdle();
    w.clock.advance(Duration(60));
    auto all = w.centre.reloads();
    // Two reloads of two kinds each; index 2 is the first entry of the delayed pair.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[2].at, refreshT0 - Duration(3600) + Duration(60));
    // The gate now counts from the moved clock.
    w.clock.advance(Duration(60));
    // A minute after the delayed reload by the moved clock, so it reloads at once. A gate still
    // stamped with the old time would wait again.
    w.refresh.changed(w.clock.now());
    EXPECT_EQ(w.centre.reloads().size(), 6u);
}

TEST(WidgetRefresh, CallsFromOtherThreadsSetOneDelayedReload) {
    Widgets w;
    w.changedAt(0);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            // All 200 calls report the same moment, one second after the reload, so each asks for
            // a delayed one and they race to be the one that sets it.
            for (int j = 0; j < 50; ++j) w.refresh.changed(refreshT0 + Duration(1));
        });
    for (auto& t : threads) t.join();
    w.loop.runUntilIdle();
    EXPECT_EQ(w.clock.pendingTimers(), 1u);
    // The clock still stands at 0, and the wait was counted from the reported moment, one second
    // in, so 59 seconds bring the reload due.
    w.clock.advance(Duration(59));
    EXPECT_EQ(w.reloads().size(), 2u);
}

TEST(WidgetRefresh, AGateGoneBeforeItsDelayedReloadReloadsNothing) {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, refreshT0};
    platform::WidgetCenter centre{[&] { return clock.now(); }};
    {
        WidgetRefresh refresh{loop, clock, centre};
        refresh.changed(refreshT0);
        // Leaves a delayed reload waiting when the scope ends. Its timer must not reach the gate
        // after that, so only the pair from the first change is counted.
        refresh.changed(refreshT0 + Duration(1));
    }
    loop.runUntilIdle();
    clock.advance(Duration(120));
    EXPECT_EQ(centre.reloads().size(), 2u);
}

UsageAccount account(std::string bot, std::string machine, std::vector<UsageLimit> limits) {
    UsageAccount a;
    a.bot = BotID::fromRaw(bot);
    a.machine = std::move(machine);
    a.limits = std::move(limits);
    return a;
}

TEST(UsageWatch, OnlyChangedNumbersAskForAReload) {
    const UsageLimit five{UsageWindow::fiveHour(), "5h", 40, refreshT0 + Duration(3600)};
    const UsageLimit week{UsageWindow::sevenDay(), "Week", 10, std::nullopt};
    const PlanUsage base{{account("claude", "studio", {five, week}), account("codex", "", {week})}};

    struct Case {
        const char* what;
        std::function<void(PlanUsage&)> change;
        bool reloads;
    };
    // What counts is what the widget's numbers rest on: bot, machine, problem, and each limit's
    // id, percent and reset time. Accounts are compared whatever their order, but the limits
    // within an account are compared in order. A name, label or read time may change without a
    // reload.
    const std::vector<Case> cases{
        {"nothing", [](PlanUsage&) {}, false},
        {"accounts reordered", [](PlanUsage& u) { std::swap(u.accounts[0], u.accounts[1]); }, false},
        {"name", [](PlanUsage& u) { u.accounts[0].name = "Work"; }, false},
        {"read time", [](PlanUsage& u) { u.accounts[0].readAt = refreshT0; }, false},
        {"label", [](PlanUsage& u) { u.accounts[0].limits[0].label = "Five hours"; }, false},
        {"percent", [](PlanUsage& u) { u.accounts[0].limits[0].usedPercent = 41; }, true},
        {"reset", [](PlanUsage& u) { u.accounts[0].limits[0].resetsAt = refreshT0 + Duration(7200); }, true},
        {"problem", [](PlanUsage& u) { u.accounts[1].problem = "Signed out"; }, true},
        {"machine", [](PlanUsage& u) { u.accounts[1].machine = "laptop"; }, true},
        {"window id", [](PlanUsage& u) { u.accounts[1].limits[0].id = UsageWindow::fromRaw("weekly_opus"); }, true},
        {"limits reordered", [](PlanUsage& u) { std::swap(u.accounts[0].limits[0], u.accounts[0].limits[1]); }, true},
    };
    for (const auto& c : cases) {
        // A new gate and watch for each case: the watch remembers what it last saw, and a gate
        // that had just reloaded would delay the next reload and upset the count.
        Widgets w;
        UsageWatch watch(w.refresh);
        PlanUsage changed = base;
        c.change(changed);
        watch.saw(changed);  // the first sighting only sets the baseline, whatever it holds
        EXPECT_TRUE(w.reloads().empty()) << c.what;
        // The unchanged base comes second, so each change is seen in reverse, such as 41 percent
        // going back to 40. The gate has not reloaded yet, so a difference shows up at once.
        watch.saw(base);
        EXPECT_EQ(w.reloads().size(), c.reloads ? 1u : 0u) << c.what;
    }
}

}  // namespace
}  // namespace velto::kit
