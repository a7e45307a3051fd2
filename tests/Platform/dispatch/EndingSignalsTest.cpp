#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/dispatch/EndingSignals.h"
#include "Platform/dispatch/MainLoop.h"

using namespace velto::platform;
using namespace std::chrono_literals;

namespace {

// What the watch did, as the test sees it from its own thread.
struct Seen {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> steps;
    void add(std::string step) {
        std::lock_guard guard(lock);
        steps.push_back(std::move(step));
        changed.notify_all();
    }
    bool waitFor(std::size_t count, std::chrono::milliseconds limit) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, limit, [&] { return steps.size() >= count; });
    }
    std::vector<std::string> all() {
        std::lock_guard guard(lock);
        return steps;
    }
};

const struct {
    const char* name;
    int signal;
} endings[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};

TEST(EndingSignalsTest, AStuckLoopEndsAfterTheGraceWithItsLastWords) {
    for (const auto& c : endings) {
        SCOPED_TRACE(c.name);
        MainLoop loop;
        Seen seen;
        {
            EndingSignals ending(loop, {.grace = Duration(0.05),
                                        .onEnding = [&] { seen.add("loop"); },
                                        .lastWords = [&] { seen.add("last words"); },
                                        .exit = [&](int status) { seen.add("exit " + std::to_string(status)); }});
            ending.setLastWords([&] { seen.add("socket removed"); });
            // The loop never runs: it is stuck.
            ASSERT_EQ(::kill(::getpid(), c.signal), 0);
            EXPECT_TRUE(seen.waitFor(2, 30s));
        }
        EXPECT_EQ(seen.all(), (std::vector<std::string>{"socket removed", "exit 0"}));
        // What it handed to the loop is there for it, should it ever run again.
        loop.runUntilIdle();
        EXPECT_EQ(seen.all().back(), "loop");
    }
}

TEST(EndingSignalsTest, ALoopThatEndsInTimeEndsAsItAlwaysDoes) {
    for (const auto& c : endings) {
        SCOPED_TRACE(c.name);
        MainLoop loop;
        Seen seen;
        bool ended = false;
        {
            EndingSignals ending(loop, {.grace = Duration(3600),
                                        .onEnding = [&] { ended = true; },
                                        .lastWords = [&] { seen.add("last words"); },
                                        .exit = [&](int status) { seen.add("exit " + std::to_string(status)); }});
            ASSERT_EQ(::kill(::getpid(), c.signal), 0);
            EXPECT_TRUE(loop.runUntil([&] { return ended; }, 30s));
        }
        EXPECT_TRUE(seen.all().empty());
    }
    // The handler that was there before is back.
    struct sigaction now = {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// The last steps after the loop has ended get their own time; past it the watch still ends the process.
TEST(EndingSignalsTest, TheLastStepsGetTheirOwnTimeAfterTheGrace) {
    MainLoop loop;
    Seen seen;
    bool ended = false;
    const auto limit = 1.5s;
    std::chrono::steady_clock::time_point allowed;
    {
        EndingSignals ending(loop, {.grace = Duration(0.2),
                                    .onEnding = [&] { ended = true; },
                                    .exit = [&](int status) { seen.add("exit " + std::to_string(status)); }});
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        ASSERT_TRUE(loop.runUntil([&] { return ended; }, 30s));
        allowed = std::chrono::steady_clock::now();
        ASSERT_TRUE(ending.allowLastSteps(Duration(1.5)));
        EXPECT_TRUE(seen.waitFor(1, 30s));
        EXPECT_GE(std::chrono::steady_clock::now() - allowed, limit - 50ms) << "ended within the grace";
        // Once it is ending the process, it is too late to ask.
        EXPECT_FALSE(ending.allowLastSteps(Duration(60)));
    }
    EXPECT_EQ(seen.all(), std::vector<std::string>{"exit 0"});
}

}  // namespace
