// The connect folder's watch on real folders with real inotify, its timing on the manual clock.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fcntl.h>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "VeltoConnect/connect/ConnectFileBytes.h"
#include "VeltoConnect/connect/ConnectFolderWatch.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

namespace fs = std::filesystem;
using platform::Date;
using platform::Duration;

// The clock is built on the loop and so is declared after it. Each test holds its watch as a
// local, which is released before these members, so the handler's pointer to the fixture stays
// good.
class WatchTest : public testing::Test {
protected:
    platform::MainLoop loop;
    platform::ManualClock clock{loop, Date::fromUnix(1741082400)};
    test::TempDir dir;
    int calls = 0;

    // The watch comes back already started, or as null when the folder can't be watched, so tests
    // check the pointer before using it.
    std::unique_ptr<ConnectFolderWatch> watch(const fs::path& folder) {
        return ConnectFolderWatch::make(loop, clock, folder, ConnectFolderWatch::usualDelay, [this] { ++calls; });
    }
    // inotify queues the events within the writing call; one idle run of the loop delivers them.
    void deliver() { loop.runUntilIdle(); }
};

TEST_F(WatchTest, ABurstOfChangesGivesOneCallAfterItsLastEvent) {
    auto w = watch(dir.path());
    ASSERT_TRUE(w && w->watching());
    // Ten writes 0.05 s apart span 0.5 s, well past the 0.15 s delay. A timer that ran from the
    // first event would fire inside this loop, so each event has to restart it.
    for (int i = 0; i < 10; ++i) {
        dir.write("state.json", "version " + std::to_string(i));
        deliver();
        EXPECT_TRUE(w->pending());
        clock.advance(Duration(0.05));
    }
    EXPECT_EQ(calls, 0);
    // The loop's last step already moved the clock 0.05 s past the last event: 0.05 + 0.099 =
    // 0.149 s, and the next 0.001 s reaches 0.15 s.
    clock.advance(Duration(0.099));
    EXPECT_EQ(calls, 0) << "called before 0.15 s after the last event";
    clock.advance(Duration(0.001));
    EXPECT_EQ(calls, 1);
    clock.advance(Duration(10));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(w->watching());
}

TEST_F(WatchTest, ARenameOverAFileOfTheSameSizeAndTimeIsSeenAndReadAgain) {
    const fs::path state = dir.write("state.json", "AAAA");
    auto before = ConnectFileBytes::read(dir.path(), {});
    struct stat st {};
    ASSERT_EQ(::stat(state.c_str(), &st), 0);
    // Written before the watch starts, so the rename below is the one change the watch can report.
    const fs::path fresh = dir.write(".incoming", "BBBB");
    timespec times[2] = {st.st_mtim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, fresh.c_str(), times, 0), 0);

    auto w = watch(dir.path());
    ASSERT_TRUE(w);
    fs::rename(fresh, state);
    deliver();
    clock.advance(ConnectFolderWatch::usualDelay);
    EXPECT_EQ(calls, 1);
    // The earlier bytes are passed in, so this also shows that the new inode is enough to have the
    // file read again after the call.
    EXPECT_EQ(ConnectFileBytes::read(dir.path(), before).state, "BBBB");
}

TEST_F(WatchTest, ARemovedFolderClosesTheWatchAfterOneLastCall) {
    const fs::path folder = dir / "connect";
    fs::create_directory(folder);
    dir.write("connect/state.json", "x");
    auto w = watch(folder);
    ASSERT_TRUE(w);
    fs::remove_all(folder);
    deliver();
    // The watch closes as soon as the events are delivered, while the call still waits out its
    // delay. Removing the file and removing the folder fall within one delay and give one call.
    EXPECT_FALSE(w->watching());
    clock.advance(ConnectFolderWatch::usualDelay);
    EXPECT_EQ(calls, 1);

    // inotify follows the folder's inode, not its path, so a new folder under the old name is
    // unknown to the closed watch.
    fs::create_directory(folder);
    dir.write("connect/state.json", "y");
    deliver();
    clock.advance(Duration(1));
    EXPECT_EQ(calls, 1) << "a closed watch reopened by itself";

    EXPECT_TRUE(w->start()) << "the look loop can open it again";
    dir.write("connect/state.json", "z");
    deliver();
    clock.advance(ConnectFolderWatch::usualDelay);
    EXPECT_EQ(calls, 2);
}

TEST_F(WatchTest, AMovedFolderClosesTheWatchToo) {
    fs::create_directory(dir / "connect");
    auto w = watch(dir / "connect");
    ASSERT_TRUE(w);
    // An inotify watch stays with a renamed folder and would go on reporting changes at its new
    // place, so the move itself has to close it.
    fs::rename(dir / "connect", dir / "elsewhere");
    deliver();
    EXPECT_FALSE(w->watching());
    clock.advance(ConnectFolderWatch::usualDelay);
    EXPECT_EQ(calls, 1);
}

TEST_F(WatchTest, NoWatchForAMissingFolderOrOneThatIsAFile) {
    EXPECT_EQ(watch(dir / "missing"), nullptr);
    // inotify accepts a plain file too, so the watch has to insist on a folder; success in adding
    // it would not be enough.
    EXPECT_EQ(watch(dir.write("connect", "a file")), nullptr);
}

TEST_F(WatchTest, ReleasingTheWatchDropsAScheduledCall) {
    auto w = watch(dir.path());
    ASSERT_TRUE(w);
    dir.write("usage.json", "{}");
    deliver();
    ASSERT_TRUE(w->pending());
    // Released while the call is still due. The count stays 0 only if the release also cancels
    // what was scheduled on the clock.
    w.reset();
    clock.advance(Duration(1));
    EXPECT_EQ(calls, 0);
}

TEST_F(WatchTest, TheHandlerMayReplaceTheWatchThatCalledIt) {
    std::unique_ptr<ConnectFolderWatch> w;
    int replaced = 0;
    w = ConnectFolderWatch::make(loop, clock, dir.path(), ConnectFolderWatch::usualDelay, [&] {
        ++replaced;
        // The new watch is made first, then the assignment destroys the old one along with the
        // handler now running. Nothing captured may be used after this statement, and the old
        // watch must not touch its own members once the handler returns.
        w = ConnectFolderWatch::make(loop, clock, dir.path(), ConnectFolderWatch::usualDelay, [&] { ++replaced; });
    });
    ASSERT_TRUE(w);
    dir.write("heal.json", "{}");
    deliver();
    clock.advance(ConnectFolderWatch::usualDelay);
    EXPECT_EQ(replaced, 1);
    dir.write("heal.json", "{ }");
    deliver();
    clock.advance(ConnectFolderWatch::usualDelay);
    // The second call comes from the replacement, which shows it was watching from the moment it
    // was made.
    EXPECT_EQ(replaced, 2);
}

}  // namespace
}  // namespace velto::connect
