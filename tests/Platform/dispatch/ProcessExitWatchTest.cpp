/*
 * Forks real children and checks how a watch hands over their raw wait status: through a callback
 * on the loop, through a blocking `wait`, or through both. `child` makes the process, `watchOf`
 * opens the watch, and the test then lets the child exit or signals it. The watch does the
 * reaping, and the status it got stays available afterwards. Tests call `waitpid` themselves only
 * to show that nothing is left, or to make a pid vanish before it is opened.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/dispatch/ProcessExitWatch.h"

#include "Platform/dispatch/MainLoop.h"

using namespace velto::platform;

namespace {

// A child that exits with `code`, or, with -1, waits for a signal in its own process group.
pid_t child(int code) {
    pid_t pid = fork();
    if (pid == 0) {
        // `_exit` and not `exit`: the child has copies of the parent's exit handlers and unflushed
        // output, which must not run or be written twice.
        if (code >= 0) _exit(code);
        // A group of its own keeps `signalGroup` from reaching the test program, whose group the
        // child would otherwise share.
        setpgid(0, 0);
        for (;;) pause();
    }
    if (code < 0) setpgid(pid, pid);  // also from here, so the group exists before we signal it
    return pid;
}

std::unique_ptr<ProcessExitWatch> watchOf(pid_t pid) {
    auto watch = ProcessExitWatch::open(pid);
    EXPECT_TRUE(watch.ok()) << watch.error().message;
    return std::move(watch.value());
}

TEST(ProcessExitWatchTest, ExitStatusArrivesOnTheMainLoop) {
    MainLoop loop;
    // 255 is the largest code that comes through, as only the low 8 bits of an exit code reach the
    // parent.
    for (int code : {0, 3, 255}) {
        auto watch = watchOf(child(code));
        std::optional<int> status;
        bool onLoop = false;
        // The value is encoded as `waitpid` gives it, so it has to be taken apart with the W
        // macros; on Linux an exit with 3 arrives as 768 (3 << 8).
        watch->onExit(loop, [&](int raw) {
            status = raw;
            onLoop = loop.isCurrentThread();
        });
        ASSERT_TRUE(loop.runUntil([&] { return status.has_value(); }));
        ASSERT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), code);
        EXPECT_TRUE(onLoop);
        EXPECT_TRUE(watch->reaped());
        EXPECT_EQ(watch->status(), status);
    }
}

TEST(ProcessExitWatchTest, SignalEndsTheChildAndIsRefusedOnceReaped) {
    MainLoop loop;
    pid_t pid = child(-1);
    auto watch = watchOf(pid);
    EXPECT_EQ(watch->wait(Duration(0)), std::nullopt);  // still running
    std::optional<int> status;
    watch->onExit(loop, [&](int raw) { status = raw; });
    ASSERT_TRUE(watch->signal(SIGTERM).ok());
    ASSERT_TRUE(loop.runUntil([&] { return status.has_value(); }));
    ASSERT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGTERM);

    // Both calls are made while this list is built, after the reaping. From then on the pid may
    // belong to an unrelated process, so the watch must refuse instead of sending.
    for (auto result : {watch->signal(SIGKILL), watch->signalGroup(SIGKILL)}) {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message, "Process " + std::to_string(pid) + " has already ended.");
    }
    // Reaped exactly once: nothing is left to wait for.
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
}

TEST(ProcessExitWatchTest, BlockingWaitReapsAndALaterCallbackStillGetsTheStatus) {
    MainLoop loop;
    auto watch = watchOf(child(-1));
    ASSERT_TRUE(watch->signalGroup(SIGKILL).ok());
    auto status = watch->wait(Duration(30));
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
    // The status is remembered: a second wait, even one of zero length, gives the same answer
    // without another reaping.
    EXPECT_EQ(watch->wait(Duration(0)), status);

    std::optional<int> delivered;
    watch->onExit(loop, [&](int raw) { delivered = raw; });
    EXPECT_EQ(delivered, std::nullopt);  // never inline
    // For a child already reaped the callback is queued on the loop, so it arrives only once the
    // loop runs.
    loop.runUntilIdle();
    EXPECT_EQ(delivered, status);
}

TEST(ProcessExitWatchTest, WaitOnAnotherThreadAndCallbackBothSeeOneReaping) {
    MainLoop loop;
    auto watch = watchOf(child(-1));
    std::optional<int> delivered;
    watch->onExit(loop, [&](int raw) { delivered = raw; });
    std::optional<int> waited;
    // The loop isn't running while this thread waits, and the join comes before `runUntil`, so the
    // blocking wait has to end without the loop's help.
    std::thread waiter([&] { waited = watch->wait(); });
    ASSERT_TRUE(watch->signal(SIGKILL).ok());
    waiter.join();
    ASSERT_TRUE(loop.runUntil([&] { return delivered.has_value(); }));
    // A child can be reaped only once, so equal values on both sides mean that one result was
    // shared.
    EXPECT_EQ(waited, delivered);
}

TEST(ProcessExitWatchTest, DroppedWatchWithACallbackStillReapsTheChild) {
    MainLoop loop;
    pid_t pid = child(-1);
    bool called = false;
    {
        auto watch = watchOf(pid);
        // The watch is dropped at the end of this block before the loop has run. That silences the
        // callback, but the loop still has to reap the child. Until it does, `kill(pid, 0)` below
        // succeeds, since it does so for a zombie too.
        watch->onExit(loop, [&](int) { called = true; });
        ASSERT_TRUE(watch->signal(SIGKILL).ok());
    }
    // The zombie goes away once the loop sees the exit.
    ASSERT_TRUE(loop.runUntil([&] { return kill(pid, 0) != 0; }));
    EXPECT_FALSE(called);
}

TEST(ProcessExitWatchTest, NoSuchProcessIsAnError) {
    pid_t pid = child(0);
    ASSERT_EQ(waitpid(pid, nullptr, 0), pid);  // gone before it is watched
    auto watch = ProcessExitWatch::open(pid);
    EXPECT_FALSE(watch.ok());
    // 0 names no single process; to `kill` it means the caller's own group.
    EXPECT_FALSE(ProcessExitWatch::open(0).ok());
}

}  // namespace
