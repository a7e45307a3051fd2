/*
 * Checks work that runs once on the loop and whose outcome any number of coroutines can await.
 * Copies of a `SharedTask` handle refer to the same work, and `wait` gives the value, or none when
 * the work or the wait was cancelled; for void work it gives a bool. Time stands still except in
 * `clock.advance`, so the tests choose exactly when a sleeping body goes on. Waiters are run with
 * `spawn`, whose handles must be held, since dropping one cancels its waiter.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <asio.hpp>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/SharedTask.h"
#include "Platform/dispatch/Task.h"

using namespace velto::platform;
using namespace std::chrono_literals;

namespace {

struct SharedTaskTest : ::testing::Test {
    MainLoop loop;
    // Holds a reference to the loop, so it must be declared after it: built later, destroyed
    // earlier.
    ManualClock clock{loop, Date{0}};

    // Ends at its first wait after a cancel, as the kit's tasks do.
    asio::awaitable<std::string> slowWord(std::string word, Duration after) {
        // `sleep` gives false when it was cancelled. Throwing operation_aborted ends the body as a
        // cancellation, so waiters hear none instead of a word.
        if (!co_await clock.sleep(after)) throw asio::system_error(asio::error::operation_aborted);
        co_return word;
    }
};

TEST_F(SharedTaskTest, StartedOnTheLoopTheBodyRunsAfterTheStarterReturns) {
    // The two later flags start as true, so the checks pass only if the handler really ran and
    // overwrote them.
    bool ran = false, ranBeforeReturn = true, doneBeforeReturn = true;
    SharedTask<int> kept;
    // A coroutine made from a lambda reaches its captures through the lambda object. The lambda
    // therefore has to be a named local that outlives the work; a temporary would leave the body
    // with dangling captures.
    auto quick = [&]() -> asio::awaitable<int> {
        ran = true;
        co_return 7;
    };
    loop.post([&] {
        kept = SharedTask<int>::start(loop, quick());
        ranBeforeReturn = ran;
        doneBeforeReturn = kept.done();
    });
    loop.runUntilIdle();
    EXPECT_FALSE(ranBeforeReturn);
    EXPECT_FALSE(doneBeforeReturn);
    EXPECT_TRUE(kept.done());
    EXPECT_EQ(kept.value(), 7);
}

TEST_F(SharedTaskTest, EveryWaiterEarlyOrLateGetsTheOneResult) {
    int runs = 0;
    auto counted = [&]() -> asio::awaitable<std::string> {
        ++runs;
        co_return co_await slowWord("thread", 2s);
    };
    auto load = SharedTask<std::string>::start(loop, counted());
    std::vector<std::optional<std::string>> heard;
    // Takes the handle by value, so each waiter keeps its own copy in its frame for the whole
    // wait.
    auto waiter = [&](SharedTask<std::string> t) -> asio::awaitable<void> { heard.push_back(co_await t.wait()); };
    auto a = spawn(loop, waiter(load));
    auto b = spawn(loop, waiter(load));
    loop.runUntilIdle();
    // Both waiters are now suspended in `wait` and the body is in its 2 s sleep.
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(load.done());

    clock.advance(2s);
    EXPECT_TRUE(load.done());
    EXPECT_EQ(load.value(), "thread");
    // Asks after the work has ended: the stored result answers, and the body isn't run again.
    auto late = spawn(loop, waiter(load));
    loop.runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::optional<std::string>>{"thread", "thread", "thread"}));
    EXPECT_EQ(runs, 1);
}

TEST_F(SharedTaskTest, CancelledWorkAndCancelledWaitersHearNone) {
    struct Case {
        const char* name;
        bool cancelWork;
        bool cancelFirstWaiter;
        std::vector<std::optional<std::string>> first, second;  // what each waiter heard
    };
    const std::vector<Case> cases = {
        {"work cancelled", true, false, {std::nullopt}, {std::nullopt}},
        {"one waiter cancelled", false, true, {std::nullopt}, {"done"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto work = SharedTask<std::string>::start(loop, slowWord("done", 5s));
        std::vector<std::optional<std::string>> first, second;
        auto waiter = [&](std::vector<std::optional<std::string>>& into) -> asio::awaitable<void> {
            into.push_back(co_await work.wait());
        };
        auto a = spawn(loop, waiter(first));
        auto b = spawn(loop, waiter(second));
        loop.runUntilIdle();
        // 1 s into the 5 s sleep, so a cancel lands in the middle of the work. The later advance
        // brings the total to 6 s, enough for work that was not cancelled to finish.
        clock.advance(1s);
        if (c.cancelWork) work.cancel();
        // Ends only the wait of `a`. Its body still goes on and records none, while the work and
        // the other waiter are untouched.
        if (c.cancelFirstWaiter) a.cancel();
        loop.runUntilIdle();
        clock.advance(5s);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
        // Cancelled work counts as done as well, so `done` alone doesn't mean there is a value.
        EXPECT_TRUE(work.done());
    }
}

TEST_F(SharedTaskTest, DroppedHandlesLeaveTheWorkRunning) {
    bool ended = false;
    auto body = [&]() -> asio::awaitable<void> {
        co_await clock.sleep(1s);
        ended = true;
    };
    {
        // The only handle goes before the body has taken a step, and the work still runs to its
        // end; a `Task` dropped like this would be cancelled.
        auto t = SharedTask<void>::start(loop, body());
    }
    clock.advance(1s);
    EXPECT_TRUE(ended);
}

TEST_F(SharedTaskTest, EachSaveWaitsForTheOneBeforeIt) {
    std::vector<std::string> written;
    // Starts as an empty handle. Waiting on one answers at once, so the first save needs no
    // special case.
    SharedTask<void> saving;
    // `previous` must be taken by value: the argument is copied before `saving` is assigned the
    // new task. By reference, a save would find itself in `saving` and wait for its own end.
    auto save = [&](SharedTask<void> previous, std::string what, Duration takes) -> asio::awaitable<void> {
        co_await previous.wait();
        co_await clock.sleep(takes);
        written.push_back(what);
    };
    saving = SharedTask<void>::start(loop, save(saving, "first", 3s));
    saving = SharedTask<void>::start(loop, save(saving, "second", 1s));
    bool settled = false;
    // `saving` is the last link by now, so waiting for it covers the saves before it too.
    auto settling = [&]() -> asio::awaitable<void> { settled = co_await saving.wait(); };
    auto settle = spawn(loop, settling());
    loop.runUntilIdle();
    // The first save ends at 3 s and only then does the second begin its 1 s, ending at 4 s. Side
    // by side, the second would have been written first, at 1 s.
    clock.advance(3s);
    EXPECT_EQ(written, (std::vector<std::string>{"first"}));
    EXPECT_FALSE(settled);
    clock.advance(1s);
    EXPECT_EQ(written, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(settled);
}

TEST_F(SharedTaskTest, NoTaskAnswersAtOnce) {
    SharedTask<int> none;
    // The outer optional tells whether the wait returned at all, the inner one what it answered.
    std::optional<std::optional<int>> heard;
    auto asking = [&]() -> asio::awaitable<void> { heard = co_await none.wait(); };
    auto t = spawn(loop, asking());
    loop.runUntilIdle();
    ASSERT_TRUE(heard);
    EXPECT_FALSE(*heard);
    EXPECT_FALSE(none.done());
}

}  // namespace

namespace {

// A handle kept past its loop: the waiters still owed go with the loop, never resumed.
TEST(SharedTaskLoopTest, WaitersGoQuietlyWithTheirLoop) {
    SharedTask<int> kept;
    bool heard = false;
    {
        MainLoop loop;
        ManualClock clock{loop, Date{0}};
        auto forever = [&]() -> asio::awaitable<int> {
            co_await clock.sleep(1000s);
            co_return 1;
        };
        auto waiting = [&]() -> asio::awaitable<void> {
            co_await kept.wait();
            heard = true;
        };
        kept = SharedTask<int>::start(loop, forever());
        // Detached, so that no handle cancels the waiter; it is still suspended when the loop is
        // destroyed at the end of the block.
        spawn(loop, waiting()).detach();
        loop.runUntilIdle();
    }
    EXPECT_FALSE(heard);
    EXPECT_FALSE(kept.done());
}

}  // namespace
