// What /proc tells of other processes: who holds a lock, what a process runs and when it started, and a
// process pinned by its pidfd.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>

#include "Platform/dispatch/PinnedProcess.h"
#include "Platform/dispatch/ProcessFiles.h"
#include "tests/support/Forked.h"
#include "tests/support/TempDir.h"

namespace velto::platform {
namespace {

namespace fs = std::filesystem;
using velto::test::Forked;

bool has(const std::vector<pid_t>& pids, pid_t pid) { return std::find(pids.begin(), pids.end(), pid) != pids.end(); }


// Each test gets its own directory and lock file. A `flock` lock belongs to the open file and not
// to the process, so every `openLock` call makes a separate contender for the same lock.
struct ProcessFilesTest : ::testing::Test {
    velto::test::TempDir temp;
    fs::path lockPath() const { return temp / "place.lock"; }
    // Creates the file if it is missing, so whoever comes first makes it. With O_CLOEXEC the
    // descriptor doesn't pass into an exec'd program, where it would keep the lock held.
    int openLock() const { return ::open(lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); }
    // Meant for a forked child. The descriptor stays open on return, so the lock lasts until the
    // child and whoever inherited the open file are gone.
    void lockIn(const std::function<void(pid_t)>& tell) const {
        const int fd = openLock();
        // LOCK_NB makes a taken lock fail at once instead of hanging. The child then ends without
        // telling anything, and the parent's check of `told` fails.
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) ::_exit(3);
        tell(::getpid());
    }
};

TEST_F(ProcessFilesTest, TheLocksHolderIsNamedAndAWaiterIsNot) {
    Forked holder([&](const auto& tell) { lockIn(tell); });
    // The child tells its pid only after taking the lock, so from here on it is known to be held.
    ASSERT_EQ(holder.told, holder.pid);
    const int fd = openLock();
    const auto file = FileId::of(fd);
    ASSERT_TRUE(file);
    Forked waiter([&](const auto& tell) {
        const int mine = openLock();
        // Told before the `flock`, which blocks for as long as the holder lives. Whether the
        // waiter is already blocked when the checks below run makes no difference to them.
        tell(::getpid());
        (void)::flock(mine, LOCK_EX);
    });
    ASSERT_EQ(waiter.told, waiter.pid);

    EXPECT_EQ(lockHolders(*file), std::vector<pid_t>{holder.pid});
    EXPECT_TRUE(holdsLock(holder.pid, *file));
    EXPECT_FALSE(holdsLock(waiter.pid, *file));
    // This process has the lock file open too, but an open descriptor alone is no lock.
    EXPECT_FALSE(holdsLock(::getpid(), *file));
    const auto other = FileId::at("/proc/self/exe");
    ASSERT_TRUE(other);
    EXPECT_TRUE(lockHolders(*other).empty());
    EXPECT_FALSE(holdsLock(holder.pid, *other));
    ::close(fd);
}

TEST_F(ProcessFilesTest, ALockHandedDownIsFoundByItsHolder) {
    // The process that took the lock forks and goes; its child holds the lock on the same open file.
    Forked taker([&](const auto& tell) {
        // The lock is taken before the fork, so the grandchild inherits the same open file and the
        // lock survives the taker's exit.
        lockIn([](pid_t) {});
        if (const pid_t left = ::fork(); left == 0) {
            ::alarm(30);
            // Gives the grandchild's pid, so `told` differs from the pid of the forked child here.
            // The alarm set above ends the grandchild should the test never get to its kill.
            tell(::getpid());
            for (;;) ::pause();
        }
        ::_exit(0);
    });
    ASSERT_GT(taker.told, 0);
    const auto file = FileId::at(lockPath());
    ASSERT_TRUE(file);
    // The kernel's lock list keeps the pid that took the lock, and that process has gone. Asking
    // one process directly, or scanning them, finds the one that holds it now.
    EXPECT_FALSE(has(lockHolders(*file), taker.told)) << "the list names the taker";
    EXPECT_TRUE(holdsLock(taker.told, *file));
    EXPECT_EQ(lockHoldersByScan(*file), std::vector<pid_t>{taker.told});
    ::kill(taker.told, SIGKILL);
}

TEST_F(ProcessFilesTest, AProcessMapsTheProgramItRunsAndItsStartNamesIt) {
    const auto own = FileId::at("/proc/self/exe");
    const auto sleep = FileId::at("/bin/sleep");
    ASSERT_TRUE(own && sleep);
    EXPECT_TRUE(mapsFile(::getpid(), *own));
    Forked sleeping([&](const auto& tell) {
        // A name that a careless reader of the stat line would split wrongly.
        ::prctl(PR_SET_NAME, "a) b (c 1 2", 0, 0, 0);
        // Told before the exec, so for a moment the parent may still see the test program mapped
        // here; that is why it polls below.
        tell(::getpid());
        const char* argv[] = {"sleep", "30", nullptr};
        ::execv("/bin/sleep", const_cast<char* const*>(argv));
        ::_exit(127);
    });
    ASSERT_EQ(sleeping.told, sleeping.pid);
    // Mapped once the exec is done; the process is still there, so that is only a while away.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Each round also checks that the child is alive: `waitpid` with WNOHANG gives 0 for a running
    // child and its pid once it has ended, which stops the polling early.
    while (!mapsFile(sleeping.pid, *sleep) && std::chrono::steady_clock::now() < until)
        ASSERT_EQ(::waitpid(sleeping.pid, nullptr, WNOHANG), 0) << "sleep didn't start";
    EXPECT_TRUE(mapsFile(sleeping.pid, *sleep));
    // The exec replaced the whole address space, so the test program is no longer mapped there.
    EXPECT_FALSE(mapsFile(sleeping.pid, *own));

    // The stat line puts the name in parentheses, here `(x) 9 9 (y)`. Cut at the first `)`, the 9
    // would pass for the state field and every later field would be off; the name ends at the last
    // `)`.
    Forked named([&](const auto& tell) {
        ::prctl(PR_SET_NAME, "x) 9 9 (y", 0, 0, 0);
        tell(::getpid());
    });
    const auto mine = startTicksOf(::getpid());
    const auto theirs = startTicksOf(named.pid);
    ASSERT_TRUE(mine && theirs);
    // Forked later, so it can't have started earlier; equal is allowed because ticks are coarse.
    EXPECT_GE(*theirs, *mine);
    EXPECT_EQ(startTicksOf(named.pid), theirs) << "the same each time";
    EXPECT_FALSE(startTicksOf(-1));
}

TEST_F(ProcessFilesTest, TheLockIsTakenWhenItsHolderLetsGoOrEnds) {
    const int fd = openLock();
    {
        SCOPED_TRACE("held");
        Forked holder([&](const auto& tell) { lockIn(tell); });
        ASSERT_EQ(holder.told, holder.pid);
        EXPECT_FALSE(lockWithin(fd, lockPath(), Duration{0})) << "0 tries once";
        // Ended once the wait has begun: the wait wakes on its end.
        auto pinned = PinnedProcess::pin(holder.pid);
        ASSERT_TRUE(pinned);
        EXPECT_TRUE(pinned->signal(SIGKILL));
        EXPECT_TRUE(lockWithin(fd, lockPath(), Duration{20}, pinned->descriptor()));
        ::flock(fd, LOCK_UN);
    }
    {
        SCOPED_TRACE("let go without ending");
        // Made before the fork so that both processes have its ends. The child keeps the lock
        // while it blocks in `read`, until the parent writes a byte.
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        Forked holder([&](const auto& tell) {
            const int mine = openLock();
            if (::flock(mine, LOCK_EX | LOCK_NB) != 0) ::_exit(3);
            tell(::getpid());
            char byte;
            (void)!::read(go[0], &byte, 1);
            ::close(mine);
        });
        ASSERT_EQ(holder.told, holder.pid);
        EXPECT_FALSE(lockWithin(fd, lockPath(), Duration{0}));
        ASSERT_EQ(::write(go[1], "x", 1), 1);
        // No process descriptor is passed this time, so the wait can't lean on a process ending;
        // the lock comes free while the holder may live on.
        EXPECT_TRUE(lockWithin(fd, lockPath(), Duration{20})) << "woken by the close";
        ::close(go[0]);
        ::close(go[1]);
    }
    ::close(fd);
}

TEST_F(ProcessFilesTest, APinnedProcessIsSignalledAndWaitedForByItsPidfd) {
    EXPECT_FALSE(PinnedProcess::pin(-1));
    Forked running([](const auto& tell) { tell(::getpid()); });
    ASSERT_EQ(running.told, running.pid);
    auto pinned = PinnedProcess::pin(running.pid);
    ASSERT_TRUE(pinned);
    EXPECT_EQ(pinned->pid(), running.pid);
    EXPECT_FALSE(pinned->endsWithin(Duration{0}));
    // The pidfd moves along with the object, so from here only `moved` is used.
    auto moved = std::move(*pinned);
    EXPECT_TRUE(moved.signal(SIGTERM));
    // A pidfd reports the end as soon as the process exits, before it is reaped, so the `waitpid`
    // below still finds the status.
    EXPECT_TRUE(moved.endsWithin(Duration{20}));
    int status = 0;
    ASSERT_EQ(::waitpid(running.pid, &status, 0), running.pid);
    // The child is reaped, so its number may be given to another process; `running` must not keep
    // it.
    running.pid = -1;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_FALSE(moved.signal(SIGTERM)) << "gone, and its pid reaches no one";
}

}  // namespace
}  // namespace velto::platform
