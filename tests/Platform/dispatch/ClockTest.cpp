/*
 * Exercises timers, coroutine sleeps and debouncing on a clock that moves only when a test moves
 * it, then repeats the basics on the real clock. The manual-clock tests set timers or spawn a
 * coroutine, move time with advance, and compare what the callbacks recorded. Callbacks run on the
 * loop the clock was built with, so the cancellation tests also pump that loop by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <asio.hpp>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/Debouncer.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"

using namespace velto::platform;
using namespace std::chrono_literals;

namespace {

const Date start = Date{700000000};

// The clock holds on to the loop, so the loop is declared first and destroyed last.
struct ManualClockTest : ::testing::Test {
    MainLoop loop;
    ManualClock clock{loop, start};
};

TEST_F(ManualClockTest, TimersRunInTimeOrderWithTimeMovedToEachOne) {
    struct Seen {
        std::string name;
        double wall;
        bool onLoop;
    };
    std::vector<Seen> seen;
    // Set out of order, with a tie that must keep the order it was set in.
    const std::vector<std::pair<std::string, double>> table = {
        {"c", 30}, {"a", 10}, {"b1", 20}, {"b2", 20}, {"late", 61}, {"zero", 0}};
    // Keeps the handles alive through both advances, since a destroyed handle cancels its timer.
    std::vector<TimerHandle> handles;
    for (const auto& [name, delay] : table) {
        // The callback gets its own copy of the name, because C++17 doesn't let a lambda capture a
        // structured binding directly.
        handles.push_back(clock.after(Duration(delay), [&, name = name] {
            seen.push_back({name, (clock.now() - start).count(), loop.isCurrentThread()});
        }));
    }
    // Reaches the delays 0 to 30 but not 61, so five callbacks run and "late" stays pending. The
    // further second below lands exactly on 61, which must count as due.
    clock.advance(60s);

    std::vector<std::string> order;
    for (const auto& s : seen) order.push_back(s.name);
    EXPECT_EQ(order, (std::vector<std::string>{"zero", "a", "b1", "b2", "c"}));
    // During a callback the clock shows that timer's due time, 10 for "a" and 30 for "c", not the
    // 60 the advance ends at.
    EXPECT_DOUBLE_EQ(seen[1].wall, 10);
    EXPECT_DOUBLE_EQ(seen[4].wall, 30);
    for (const auto& s : seen) EXPECT_TRUE(s.onLoop);
    EXPECT_DOUBLE_EQ((clock.now() - start).count(), 60);
    EXPECT_DOUBLE_EQ(clock.uptime().count(), 1060);
    EXPECT_EQ(clock.pendingTimers(), 1u);

    clock.advance(1s);
    EXPECT_EQ(seen.back().name, "late");
}

TEST_F(ManualClockTest, HandleCancelsOnCancelAndDestructionButNotWhenReleased) {
    std::vector<std::string> ran;
    auto cancelled = clock.after(1s, [&] { ran.push_back("cancelled"); });
    cancelled.cancel();
    { auto dropped = clock.after(1s, [&] { ran.push_back("dropped"); }); }
    // Without release the temporary handle would cancel the timer at the end of this statement.
    clock.after(1s, [&] { ran.push_back("released"); }).release();
    auto moved = clock.after(1s, [&] { ran.push_back("overwritten"); });
    // Assigning over a live handle cancels the timer it held, so "overwritten" never runs.
    moved = clock.after(1s, [&] { ran.push_back("kept"); });

    clock.advance(2s);
    EXPECT_EQ(ran, (std::vector<std::string>{"released", "kept"}));
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(ManualClockTest, SetNowMovesOnlyTheWallClock) {
    int fired = 0;
    auto timer = clock.after(10s, [&] { ++fired; });
    // Timers follow uptime: an hour's jump of the wall clock fires nothing, and the timer still
    // needs its full 10 seconds, ending at 3600 + 10 = 3610.
    clock.setNow(start + Duration(3600));
    EXPECT_DOUBLE_EQ((clock.now() - start).count(), 3600);
    EXPECT_DOUBLE_EQ(clock.uptime().count(), 1000);
    EXPECT_EQ(fired, 0);
    clock.advance(10s);
    EXPECT_EQ(fired, 1);
    EXPECT_DOUBLE_EQ((clock.now() - start).count(), 3610);
}

TEST_F(ManualClockTest, ChainedSleepsAllWakeWithinOneAdvance) {
    std::vector<double> wakes;
    // A coroutine lambda reaches its captures through the closure object, so it is kept in a local
    // that outlives the task.
    auto body = [&]() -> asio::awaitable<void> {
        for (int i = 0; i < 3; ++i) {
            bool slept = co_await clock.sleep(10s);
            EXPECT_TRUE(slept);
            wakes.push_back((clock.now() - start).count());
        }
    };
    auto task = spawn(loop, body());
    // Each sleep starts only once the one before has ended, so advance must let the coroutine run
    // between timers: wakes at 10, 20 and 30, all within 35.
    clock.advance(35s);
    EXPECT_EQ(wakes, (std::vector<double>{10, 20, 30}));
    EXPECT_TRUE(task.done());
}

TEST_F(ManualClockTest, CancelledSleepReturnsFalsePromptly) {
    // Empty means the sleep never returned, which a plain bool couldn't tell from a cancelled one.
    std::optional<bool> slept;
    auto body = [&]() -> asio::awaitable<void> { slept = co_await clock.sleep(300s); };
    auto task = spawn(loop, body());
    // Brings the body to its sleep first; otherwise the cancel would arrive before any timer was
    // set.
    loop.runUntilIdle();
    ASSERT_EQ(clock.pendingTimers(), 1u);

    task.cancel();
    loop.runUntilIdle();  // no time passes
    EXPECT_EQ(slept, false);
    EXPECT_TRUE(task.done());
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(ManualClockTest, SleepAfterCancellationDoesNotWait) {
    std::vector<std::string> steps;
    auto body = [&]() -> asio::awaitable<void> {
        steps.push_back("first");
        // Cancelled while not waiting; the next sleep must not start a timer.
        co_await asio::post(asio::use_awaitable);
        steps.push_back("second");
        bool slept = co_await clock.sleep(300s);
        steps.push_back(slept ? "slept" : "woken");
    };
    auto task = spawn(loop, body());
    task.cancel();
    loop.runUntilIdle();
    EXPECT_TRUE(task.done());
    EXPECT_EQ(clock.pendingTimers(), 0u);
    // The body must have started and must not have slept its full time. How far it got in between
    // is left open.
    EXPECT_NE(std::find(steps.begin(), steps.end(), "first"), steps.end());
    EXPECT_EQ(std::find(steps.begin(), steps.end(), "slept"), steps.end());
}

TEST_F(ManualClockTest, DebounceTurnsABurstIntoOneCallAfterTheQuietTime) {
    std::vector<double> calls;
    Debouncer debounce(clock, 0.15s, [&] { calls.push_back((clock.now() - start).count()); });

    // Pokes fall at 0, 0.1, 0.2, 0.3 and 0.4, each within 0.15 of the last, so each puts the call
    // off again. The loop ends at 0.5 and the call comes at 0.4 + 0.15 = 0.55.
    for (int i = 0; i < 5; ++i) {
        debounce.poke();
        clock.advance(0.1s);
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(debounce.pending());
    clock.advance(0.05s);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NEAR(calls[0], 0.55, 1e-6);
    EXPECT_FALSE(debounce.pending());

    clock.advance(10s);
    EXPECT_EQ(calls.size(), 1u);

    // A cancel drops the waiting call but leaves the debouncer usable: the second poke brings
    // exactly one more call.
    debounce.poke();
    debounce.cancel();
    debounce.poke();
    clock.advance(1s);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(ManualClockTest, DebouncerGoneBeforeTheQuietTimeNeverCalls) {
    int calls = 0;
    {
        Debouncer debounce(clock, 1s, [&] { ++calls; });
        debounce.poke();
    }
    clock.advance(2s);
    EXPECT_EQ(calls, 0);
}

TEST(SystemClockTest, WallAndUptimeAreReal) {
    MainLoop loop;
    SystemClock clock(loop);
    // std::time gives whole seconds, so up to one second of difference is expected.
    EXPECT_NEAR(clock.now().unixSeconds(), static_cast<double>(std::time(nullptr)), 2.0);
    double procUptime = 0;
    FILE* f = std::fopen("/proc/uptime", "r");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fscanf(f, "%lf", &procUptime), 1);
    std::fclose(f);
    EXPECT_NEAR(clock.uptime().count(), procUptime, 2.0);
    auto a = clock.uptime();
    EXPECT_LE(a, clock.uptime());
}

TEST(SystemClockTest, TimerRunsOnTheLoopAndCancelledOneDoesNot) {
    MainLoop loop;
    SystemClock clock(loop);
    std::vector<std::string> ran;
    auto cancelled = clock.after(0s, [&] { ran.push_back("cancelled"); });
    clock.after(0s, [&] { ran.push_back("released"); }).release();
    auto kept = clock.after(0s, [&] { ran.push_back("kept"); });
    // Far more than a 64-bit count of nanoseconds can hold (about 9.2e9 seconds), so a careless
    // conversion could overflow and make the timer due at once.
    auto never = clock.after(Duration(1e300), [&] { ran.push_back("never"); });
    cancelled.cancel();
    EXPECT_TRUE(loop.runUntil([&] { return ran.size() == 2; }));
    // Gives a timer that should not run the chance to show itself before the list is compared.
    loop.runUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string>{"released", "kept"}));
}

TEST(SystemClockTest, CancelledSleepEndsWithoutWaitingForTheTimer) {
    MainLoop loop;
    SystemClock clock(loop);
    std::optional<bool> slept;
    auto body = [&]() -> asio::awaitable<void> { slept = co_await clock.sleep(3600s); };
    auto task = spawn(loop, body());
    loop.runUntilIdle();
    task.cancel();
    EXPECT_TRUE(loop.runUntil([&] { return task.done(); }));
    EXPECT_EQ(slept, false);
}

}  // namespace
