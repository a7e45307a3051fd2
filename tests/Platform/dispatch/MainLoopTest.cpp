/*
 * Exercises the loop's three ways of running: `run` blocks until a handler calls `stop`,
 * `runUntilIdle` drains what is queued and returns how many handlers ran, and `runUntil` keeps
 * going until a predicate holds or a time limit passes. Handlers write into locals captured by
 * reference, so the locals are read only after the loop has run them.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Platform/dispatch/MainLoop.h"

using namespace velto::platform;

namespace {

TEST(MainLoopTest, RunsWorkPostedFromOtherThreadsInOrderUntilStopped) {
    MainLoop loop;
    std::vector<int> seen;
    std::vector<bool> onLoop;
    bool otherThreadIsLoop = true;
    std::thread poster([&] {
        otherThreadIsLoop = loop.isCurrentThread();
        for (int i = 0; i < 3; ++i) loop.post([&, i] {
            seen.push_back(i);
            onLoop.push_back(loop.isCurrentThread());
        });
        // Posted last and from the same thread, so it runs behind the three numbered handlers and
        // can't cut them off.
        loop.post([&] { loop.stop(); });
    });
    loop.run();  // returns only through stop()
    poster.join();
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(onLoop, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(otherThreadIsLoop);
}

TEST(MainLoopTest, RunUntilIdleRunsChainedWorkAndNeverWaits) {
    MainLoop loop;
    std::vector<std::string> trace;
    loop.post([&] {
        trace.push_back("first");
        loop.post([&] { trace.push_back("chained"); });
    });
    EXPECT_EQ(loop.runUntilIdle(), 2u);
    EXPECT_EQ(trace, (std::vector<std::string>{"first", "chained"}));
    EXPECT_EQ(loop.runUntilIdle(), 0u);

    // Usable again after a stop.
    loop.post([&] { loop.stop(); });
    // The stop ahead of it may end the first `runUntilIdle` with this handler still queued; the
    // second call then has to pick it up.
    loop.post([&] { trace.push_back("after stop"); });
    loop.runUntilIdle();
    loop.runUntilIdle();
    EXPECT_EQ(trace.back(), "after stop");
}

TEST(MainLoopTest, RunUntilGivesUpAtTheLimit) {
    MainLoop loop;
    EXPECT_FALSE(loop.runUntil([] { return false; }, std::chrono::milliseconds(1)));
    bool flag = false;
    loop.post([&] { flag = true; });
    EXPECT_TRUE(loop.runUntil([&] { return flag; }));
}

}  // namespace
