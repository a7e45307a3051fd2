/*
 * Checks coroutines on the main loop and two ways to take blocking work off it: a pool tied to a
 * loop, and `runUnjoined`, which needs no pool. `spawn` returns a handle that cancels its
 * coroutine when dropped or replaced, unless it was detached. Timing tests step a manual clock, so
 * they are exact. Tests with real worker threads wait on a condition instead, because an idle loop
 * doesn't mean that the work elsewhere has finished.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"

using namespace velto::platform;
using namespace std::chrono_literals;

namespace {

struct TaskTest : ::testing::Test {
    MainLoop loop;
    // Refers to the loop, so the loop has to be declared first and destroyed last.
    ManualClock clock{loop, Date{0}};
};

TEST_F(TaskTest, TwoTasksInterleaveOnTheMainLoop) {
    std::vector<std::string> trace;
    auto worker = [&](std::string name, Duration step) -> asio::awaitable<void> {
        for (int i = 1; i <= 3; ++i) {
            // The "!" is added when the body runs on another thread, so a wrong thread fails the
            // comparison of the trace as well.
            trace.push_back(name + std::to_string(i) + (loop.isCurrentThread() ? "" : "!"));
            co_await clock.sleep(step);
        }
    };
    auto a = spawn(loop, worker("a", 2s));
    auto b = spawn(loop, worker("b", 3s));
    loop.runUntilIdle();
    EXPECT_EQ(trace, (std::vector<std::string>{"a1", "b1"}));

    // One long advance has to fire the sleeps in order of their due times, including those begun
    // on the way. The last ones end at 6 s for a and 9 s for b, so both bodies are done within the
    // 10 s.
    clock.advance(10s);
    // a at 0, 2, 4; b at 0, 3, 6.
    EXPECT_EQ(trace, (std::vector<std::string>{"a1", "b1", "a2", "b2", "a3", "b3"}));
    EXPECT_TRUE(a.done());
    EXPECT_TRUE(b.done());
}

// Started from a handler, as the loop's own code starts tasks: the caller holds the handle before the
// body runs, even a body that ends without waiting.
TEST_F(TaskTest, StartedOnTheLoopTheBodyRunsAfterTheStarterReturns) {
    // `ranBeforeReturn` and `doneBeforeReturn` start as true, so a handler that never ran can't
    // pass for a deferred body.
    bool ran = false, ranBeforeReturn = true, doneBeforeReturn = true;
    Task kept;
    auto quick = [&]() -> asio::awaitable<void> {
        ran = true;
        co_return;
    };
    loop.post([&] {
        kept = spawn(loop, quick());
        ranBeforeReturn = ran;
        doneBeforeReturn = kept.done();
    });
    loop.runUntilIdle();
    EXPECT_FALSE(ranBeforeReturn);
    EXPECT_FALSE(doneBeforeReturn);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(kept.done());
}

TEST_F(TaskTest, DestroyedHandleCancelsAndDetachedTaskGoesOn) {
    int cancelledLoops = 0, detachedLoops = 0;
    // A cancelled `sleep` gives false, which ends this loop. `count` is a reference to a local of
    // the test, which outlives the last step taken here.
    auto loopOn = [&](int& count) -> asio::awaitable<void> {
        while (co_await clock.sleep(1s)) ++count;
    };
    {
        auto cancelled = spawn(loop, loopOn(cancelledLoops));
        auto detached = spawn(loop, loopOn(detachedLoops));
        // Both bodies must be inside their first sleep before the handles go; otherwise the test
        // would cancel a body that never started.
        loop.runUntilIdle();
        // Gives up control without stopping the work: the handle becomes empty, and its destructor
        // has nothing to cancel.
        detached.detach();
        EXPECT_FALSE(detached.valid());
    }
    clock.advance(3s);
    EXPECT_EQ(cancelledLoops, 0);
    // Wakes at 1, 2 and 3 s; the fourth sleep is still pending when the test ends.
    EXPECT_EQ(detachedLoops, 3);
}

TEST_F(TaskTest, MoveAssignmentCancelsTheTaskItReplaces) {
    bool firstCancelled = false;
    auto body = [&]() -> asio::awaitable<void> { firstCancelled = !co_await clock.sleep(60s); };
    Task held = spawn(loop, body());
    loop.runUntilIdle();
    auto second = []() -> asio::awaitable<void> { co_return; };
    // The clock isn't advanced in this test, so only the cancellation caused by this assignment
    // can end the 60 s sleep. The body then resumes and records it.
    held = spawn(loop, second());
    loop.runUntilIdle();
    EXPECT_TRUE(firstCancelled);
    EXPECT_TRUE(held.done());
}

TEST_F(TaskTest, AFailureOtherThanCancellationComesOutOfTheLoop) {
    auto body = []() -> asio::awaitable<void> {
        throw std::runtime_error("broken");
        // Never reached, but needed: it is what makes the lambda a coroutine. Without it the
        // exception would be thrown by the call `body()`, before any task exists.
        co_return;
    };
    auto task = spawn(loop, body());
    // The exception isn't stored in the handle; it leaves through whoever runs the loop at that
    // moment. The task still counts as done afterwards.
    EXPECT_THROW(loop.runUntilIdle(), std::runtime_error);
    EXPECT_TRUE(task.done());
}

TEST_F(TaskTest, CancelFromAnotherThreadIsDeliveredOnTheLoop) {
    // Starts empty, so a body that never resumed can be told from one whose sleep was cancelled.
    std::optional<bool> slept;
    bool onLoop = false;
    auto body = [&]() -> asio::awaitable<void> {
        slept = co_await clock.sleep(60s);
        onLoop = loop.isCurrentThread();
    };
    auto task = spawn(loop, body());
    loop.runUntilIdle();
    // Joined before the loop runs again, so the request is already made when `runUntilIdle` looks
    // for work.
    std::thread([&] { task.cancel(); }).join();
    loop.runUntilIdle();
    EXPECT_EQ(slept, false);
    EXPECT_TRUE(onLoop);
}

struct BackgroundPoolTest : ::testing::Test {
    MainLoop loop;
    // Declared after the loop that it hands results back to, so it is destroyed while that loop
    // still exists.
    BackgroundPool pool{loop, 2};
};

TEST_F(BackgroundPoolTest, WorkRunsOffTheLoopAndTheTaskResumesOnIt) {
    const auto mainThread = std::this_thread::get_id();
    std::thread::id workThread, resumedThread;
    int answer = 0;
    auto body = [&]() -> asio::awaitable<void> {
        // The work writes `workThread` on a pool thread, and it is read only after the await has
        // returned, so the hand-over keeps the two apart.
        answer = co_await pool.run([&] {
            workThread = std::this_thread::get_id();
            return 42;
        });
        resumedThread = std::this_thread::get_id();
        // EXPECT and not ASSERT: the latter leaves with a plain `return`, which a coroutine may
        // not contain.
        EXPECT_TRUE(loop.isCurrentThread());
    };
    auto task = spawn(loop, body());
    ASSERT_TRUE(loop.runUntil([&] { return task.done(); }));
    EXPECT_EQ(answer, 42);
    EXPECT_NE(workThread, mainThread);
    EXPECT_EQ(resumedThread, mainThread);
}

TEST_F(BackgroundPoolTest, VoidWorkAndThrownErrorsReachTheCoroutine) {
    bool ran = false;
    std::string caught;
    std::unique_ptr<int> moveOnly;
    auto body = [&]() -> asio::awaitable<void> {
        co_await pool.run([&] { ran = true; });
        // A result that can't be copied, so the pool has to move it all the way to the coroutine.
        moveOnly = co_await pool.run([] { return std::make_unique<int>(7); });
        try {
            // The return type is written out because a lambda that only throws would be deduced as
            // void. The exception is carried over from the pool thread and thrown again at the
            // `co_await`, so an ordinary catch works.
            co_await pool.run([]() -> int { throw std::runtime_error("disk gone"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
    };
    auto task = spawn(loop, body());
    ASSERT_TRUE(loop.runUntil([&] { return task.done(); }));
    EXPECT_TRUE(ran);
    ASSERT_TRUE(moveOnly);
    EXPECT_EQ(*moveOnly, 7);
    EXPECT_EQ(caught, "disk gone");
}


TEST(UnjoinedWork, RunsOffTheLoopAndTheTaskResumesOnIt) {
    MainLoop loop;
    const auto mainThread = std::this_thread::get_id();
    std::thread::id workThread;
    int answer = 0;
    bool resumedOnLoop = false;
    auto body = [&]() -> asio::awaitable<void> {
        // The value type is named by the caller here, and no pool or loop is passed in; the
        // coroutine still comes back to the loop it was spawned on.
        answer = co_await runUnjoined<int>([&] {
            workThread = std::this_thread::get_id();
            return 42;
        });
        resumedOnLoop = loop.isCurrentThread();
    };
    auto task = spawn(loop, body());
    ASSERT_TRUE(loop.runUntil([&] { return task.done(); }));
    EXPECT_EQ(answer, 42);
    EXPECT_NE(workThread, mainThread);
    EXPECT_TRUE(resumedOnLoop);
}

// Quitting while an unpack or a lookup is under way: the loop goes at once, without waiting for the work,
// and the result that comes later is dropped, never handed to the task or its loop.
TEST(UnjoinedWork, AResultArrivingAfterItsLoopWentIsDropped) {
    // Holds the work back until the loop is gone. The work captures its own copy of the shared
    // future, so it doesn't depend on this local while it waits.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> working{false};
    bool resumed = false;
    // Watches the value without keeping it alive, so it expires once the last real owner has let
    // go.
    std::weak_ptr<int> result;
    {
        auto loop = std::make_unique<MainLoop>();
        auto kept = std::make_unique<int>(0);
        // `into` is a raw pointer and doesn't keep its target alive: a body resumed after `kept`
        // is reset would write to freed memory.
        auto body = [&, into = kept.get()]() -> asio::awaitable<void> {
            auto value = co_await runUnjoined<std::shared_ptr<int>>([&working, &result, released] {
                auto made = std::make_shared<int>(7);
                // Set before `working`, so that the test thread, which first waits for that atomic
                // flag, never reads `result` while it is being written.
                result = made;
                working = true;
                released.wait();
                return made;
            });
            // Reached only while the loop and what the task writes into still live.
            *into = *value;
            resumed = true;
        };
        spawn(*loop, body()).detach();
        ASSERT_TRUE(loop->runUntil([&] { return working.load(); }));
        // The worker is still blocked in `released.wait()`, and it is released only further down.
        // A loop that waited for its work on destruction would hang here.
        loop.reset();
        kept.reset();
    }
    // Only now can the work return its value, with the loop and the task's target both destroyed.
    release.set_value();
    // Every copy of the result goes once the hand-back has been refused.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!result.expired() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(result.expired()) << "the result was kept somewhere";
    EXPECT_FALSE(resumed);
}

}  // namespace
