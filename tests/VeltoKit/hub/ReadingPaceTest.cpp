/*
 * Checks how coroutines wait on a flag that set(true) turns to away and set(false) turns back. A
 * waiting task is started and run until it blocks, then set() or the manual clock moves things on,
 * and another run of the loop lets woken tasks finish. The counts of waiters and pending timers
 * show whether a finished or cancelled wait left anything behind.
 */
#include "VeltoKit/hub/ReadingPace.h"

#include <gtest/gtest.h>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"

namespace velto::kit {
namespace {

using namespace std::chrono_literals;
using platform::Date;
using platform::Task;

struct ReadingPaceTest : ::testing::Test {
    platform::MainLoop loop;
    // Built from the loop, so it must stay declared after it.
    platform::ManualClock clock{loop, Date{0}};
    ReadingPace pace;
    int told = 0;

    ReadingPaceTest() {
        pace.onChange([this] { ++told; });
    }
    // A task that marks `done` when its wait returns.
    Task waiting(asio::awaitable<void> wait, bool& done) {
        auto task = platform::spawn(loop, mark(std::move(wait), done));
        // Runs the wait up to its first block, so that it is registered before the test calls
        // set() or moves the clock.
        loop.runUntilIdle();
        return task;
    }
    // Takes the wait by value so the coroutine frame owns it; `done` is a reference, so each test
    // declares its bool before the task.
    static asio::awaitable<void> mark(asio::awaitable<void> wait, bool& done) {
        co_await std::move(wait);
        done = true;
    }
};

TEST_F(ReadingPaceTest, OnlyAChangeTellsAndOnlyAComeBackWakes) {
    bool woke = false;
    auto waiter = waiting(pace.nextComeBack(), woke);
    // A new pace is not away, so this is no change: nobody is told and the waiter stays.
    pace.set(false);
    EXPECT_EQ(told, 0);
    pace.set(true);
    pace.set(true);
    EXPECT_EQ(told, 1);
    loop.runUntilIdle();
    EXPECT_FALSE(woke);
    EXPECT_EQ(pace.waiting(), 1u);
    pace.set(false);
    loop.runUntilIdle();
    EXPECT_EQ(told, 2);
    EXPECT_TRUE(woke);
}

TEST_F(ReadingPaceTest, AComeBackWakesEveryWaiterAndEmptiesTheList) {
    bool a = false, b = false, c = false;
    pace.set(true);
    auto first = waiting(pace.untilBack(), a);
    auto second = waiting(pace.untilBack(), b);
    auto third = waiting(pace.nextLook(5s, clock), c);
    // Far past the 5s of the third wait: while away, time alone ends nothing.
    clock.advance(60s);
    EXPECT_FALSE(a || b || c);
    EXPECT_EQ(pace.waiting(), 3u);
    pace.set(false);
    loop.runUntilIdle();
    EXPECT_TRUE(a && b && c);
    EXPECT_EQ(pace.waiting(), 0u);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(ReadingPaceTest, UntilBackReturnsAtOnceWhenNotAway) {
    bool done = false;
    auto task = waiting(pace.untilBack(), done);
    EXPECT_TRUE(done);
    EXPECT_EQ(pace.waiting(), 0u);
}

TEST_F(ReadingPaceTest, NextLookEndsAfterItsWaitOrAtAComeBack) {
    bool slept = false;
    auto plain = waiting(pace.nextLook(30s, clock), slept);
    EXPECT_EQ(pace.waiting(), 1u);
    // 29s + 1s meets the 30s exactly. No loop run follows, so advance() itself has to let the
    // woken task finish.
    clock.advance(29s);
    EXPECT_FALSE(slept);
    clock.advance(1s);
    EXPECT_TRUE(slept);
    EXPECT_EQ(pace.waiting(), 0u) << "the losing wait is cleaned up";

    bool early = false;
    auto cut = waiting(pace.nextLook(30s, clock), early);
    clock.advance(5s);
    // Away and back with no loop run between still counts as a come-back, 5s into the 30s wait.
    pace.set(true);
    pace.set(false);
    loop.runUntilIdle();
    EXPECT_TRUE(early);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(ReadingPaceTest, NextLookWhileAwayWaitsForTheComeBackHoweverLong) {
    bool done = false;
    pace.set(true);
    auto task = waiting(pace.nextLook(30s, clock), done);
    clock.advance(3600s);
    EXPECT_FALSE(done);
    pace.set(false);
    loop.runUntilIdle();
    EXPECT_TRUE(done);
}

TEST_F(ReadingPaceTest, ACancelledWaitLeavesAtOnceAndLeavesNoEntry) {
    pace.set(true);
    bool done = false;
    auto back = waiting(pace.untilBack(), done);
    auto look = waiting(pace.nextLook(30s, clock), done);
    ASSERT_EQ(pace.waiting(), 2u);
    back.cancel();
    look.cancel();
    loop.runUntilIdle();
    EXPECT_TRUE(back.done());
    EXPECT_TRUE(look.done());
    EXPECT_EQ(pace.waiting(), 0u);
    EXPECT_EQ(clock.pendingTimers(), 0u);

    // Already cancelled when it asks: it never registers.
    bool asked = false;
    // The lambda holds the captures its coroutine uses, so it needs a name that outlives the task.
    auto late = [&]() -> asio::awaitable<void> {
        co_await clock.sleep(1s);
        // By default asio throws when a cancelled coroutine awaits another one. Turning that off
        // lets the call below be reached, so its own handling of the cancel is what gets tested.
        co_await asio::this_coro::throw_if_cancelled(false);
        co_await pace.nextComeBack();
        asked = true;
    };
    auto task = platform::spawn(loop, late());
    task.cancel();
    loop.runUntilIdle();
    EXPECT_TRUE(asked);
    EXPECT_EQ(pace.waiting(), 0u);
}

}  // namespace
}  // namespace velto::kit
