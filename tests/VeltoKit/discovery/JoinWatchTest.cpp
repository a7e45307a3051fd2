/*
 * Runs a JoinWatch on a hand-moved clock, so a three-second wait takes no real time. The watch is
 * spawned on a main loop, and each test turns the loop by hand until the watch joins or is
 * cancelled.
 */
#include <gtest/gtest.h>

#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"
#include "VeltoKit/discovery/JoinWatch.h"

using namespace velto::kit;
using namespace velto::platform;

namespace {
asio::awaitable<void> runWatch(JoinWatch& watch, bool& finished) {
    co_await watch.run();
    finished = true;
}
}  // namespace

TEST(JoinWatch, LooksUntilJoined) {
    MainLoop loop;
    ManualClock clock(loop, Date{0});
    BackgroundPool pool(loop, 1);
    std::atomic<int> tests{0};
    int joinedCalls = 0;
    JoinWatch watch(clock, pool, false, Duration(3), [&] { return ++tests >= 3; }, [&] { ++joinedCalls; });
    int told = 0;
    watch.onChange([&] {
        EXPECT_TRUE(watch.joined());
        ++told;
    });
    bool finished = false;
    auto task = spawn(loop, runWatch(watch, finished));
    for (int i = 0; i < 3 && !finished; ++i) {
        loop.runUntil([&] { return clock.pendingTimers() == 1; });
        clock.advance(Duration(3));
        // The third look joins and starts no new timer, so waiting for a timer alone would never
        // end.
        loop.runUntil([&] { return finished || clock.pendingTimers() == 1; });
    }
    loop.runUntil([&] { return finished; });
    EXPECT_TRUE(finished);
    EXPECT_EQ(watch.looks(), 3);
    EXPECT_EQ(joinedCalls, 1);
    // Once joined, a look answers true without running the test again, so tests stays at 3.
    EXPECT_TRUE(watch.look());
    EXPECT_EQ(tests.load(), 3);
    EXPECT_EQ(told, 1);
}

TEST(JoinWatch, StartsJoinedAndCancel) {
    MainLoop loop;
    ManualClock clock(loop, Date{0});
    BackgroundPool pool(loop, 1);
    int tests = 0;
    JoinWatch joined(clock, pool, true, Duration(3), [&] { ++tests; return false; }, [] {});
    EXPECT_TRUE(joined.look());
    EXPECT_EQ(joined.looks(), 1);
    EXPECT_EQ(tests, 0);

    JoinWatch waiting(clock, pool, false, Duration(3), [&] { ++tests; return false; }, [] {});
    bool finished = false;
    auto task = spawn(loop, runWatch(waiting, finished));
    loop.runUntilIdle();
    task.cancel();
    loop.runUntilIdle();
    // The flag is set only after run() returns, so cancelling must end the wait normally, before
    // any look.
    EXPECT_TRUE(finished);
    EXPECT_EQ(waiting.looks(), 0);
}
