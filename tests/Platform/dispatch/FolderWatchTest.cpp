/*
 * Checks a folder watch against real file system changes in a temporary folder. Each fixture test
 * starts with an open watch whose two callbacks count changes and the loss of the folder. Those
 * callbacks run only while the loop is pumped, so a test acts on the files, runs the loop, then
 * reads the counters. To show that nothing was reported, settle first flushes whatever may still
 * be on its way.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Platform/dispatch/FolderWatch.h"
#include "Platform/dispatch/MainLoop.h"
#include "tests/support/TempDir.h"

using namespace velto::platform;
namespace fs = std::filesystem;

namespace {

// The watch is declared last and so destroyed first, before the counters its callbacks write to,
// the temporary folder and the loop.
struct FolderWatchTest : ::testing::Test {
    MainLoop loop;
    velto::test::TempDir temp;
    fs::path folder = temp / "connect";
    int changes = 0;
    int gone = 0;
    std::unique_ptr<FolderWatch> watch;

    void SetUp() override {
        fs::create_directories(folder);
        auto opened = FolderWatch::open(loop, folder, [this] { ++changes; }, [this] { ++gone; });
        // A fatal failure here makes googletest skip the test body, so tests can use the watch
        // without a null check.
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        watch = std::move(opened.value());
    }

    // Events are queued by the kernel before the writing call returns, so once a write to another
    // watched folder has been seen, anything this watch would report is ready too.
    void settle() {
        // Does nothing when the folder is already there, so a test may settle more than once.
        fs::create_directories(temp / "sentinel");
        bool seen = false;
        auto sentinel = FolderWatch::open(loop, temp / "sentinel", [&] { seen = true; }, [] {});
        // A failed assertion returns from settle only; the calling test goes on.
        ASSERT_TRUE(sentinel.ok());
        std::ofstream(temp / "sentinel" / "poke") << "x";
        ASSERT_TRUE(loop.runUntil([&] { return seen; }));
        loop.runUntilIdle();
    }

    // Waits for the next batch of events after `act`.
    bool changeAfter(const std::function<void()>& act) {
        // Drains events left from the step before, which would otherwise pass for the effect of
        // this one.
        loop.runUntilIdle();
        int before = changes;
        act();
        // One act can raise several events, such as a create and then a write, so the count only
        // has to grow.
        return loop.runUntil([&] { return changes > before; });
    }
};

TEST_F(FolderWatchTest, SeesEachKindOfChangeInTheFolder) {
    // The rows depend on their order: state.json is made, becomes old.json, leaves the folder,
    // returns as join.json and is deleted.
    const std::vector<std::pair<std::string, std::function<void()>>> table = {
        {"create", [&] { std::ofstream(folder / "state.json") << "{}"; }},
        {"modify", [&] { std::ofstream(folder / "state.json", std::ios::app) << " "; }},
        {"rename within", [&] { fs::rename(folder / "state.json", folder / "old.json"); }},
        {"attributes", [&] { fs::permissions(folder / "old.json", fs::perms::owner_read); }},
        {"rename out", [&] { fs::rename(folder / "old.json", temp / "outside.json"); }},
        {"rename in", [&] { fs::rename(temp / "outside.json", folder / "join.json"); }},
        {"delete", [&] { fs::remove(folder / "join.json"); }},
        {"subfolder", [&] { fs::create_directory(folder / "sub"); }},
    };
    for (const auto& [what, act] : table) EXPECT_TRUE(changeAfter(act)) << what;
    EXPECT_EQ(gone, 0);
    EXPECT_TRUE(watch->isOpen());
}

TEST_F(FolderWatchTest, ChangesInsideASubfolderAreNotSeen) {
    fs::create_directory(folder / "sub");
    // Making the subfolder is itself a change in the watched folder, so it is waited for and
    // settled before the count is taken.
    ASSERT_TRUE(loop.runUntil([&] { return changes > 0; }));
    settle();
    int before = changes;
    std::ofstream(folder / "sub" / "deep.json") << "{}";
    settle();
    EXPECT_EQ(changes, before);
}

TEST_F(FolderWatchTest, RemovedFolderIsReportedOnceAndClosesTheWatch) {
    std::ofstream(folder / "state.json") << "{}";
    fs::remove_all(folder);
    ASSERT_TRUE(loop.runUntil([&] { return gone > 0; }));
    // Lets a second report arrive, if there were one, before the count is checked.
    loop.runUntilIdle();
    EXPECT_EQ(gone, 1);
    EXPECT_FALSE(watch->isOpen());
    // A folder made again at the same path is not watched.
    int before = changes;
    fs::create_directories(folder);
    std::ofstream(folder / "state.json") << "{}";
    settle();
    EXPECT_EQ(changes, before);
}

// The folder still exists under its new name, yet the move ends the watch just as removal does.
TEST_F(FolderWatchTest, FolderMovedAwayIsGone) {
    fs::rename(folder, temp / "elsewhere");
    ASSERT_TRUE(loop.runUntil([&] { return gone > 0; }));
    EXPECT_FALSE(watch->isOpen());
}

TEST_F(FolderWatchTest, CallbackMayDestroyTheWatch) {
    auto opened = FolderWatch::open(loop, folder, [] {}, [] {});
    ASSERT_TRUE(opened.ok());
    // Must exist before the callback that captures it, so it holds a watch with empty callbacks
    // until the real one replaces it.
    std::unique_ptr<FolderWatch> self = std::move(opened.value());
    int calls = 0;
    // The reset destroys the watch while its own callback is running, so the count is raised first
    // and nothing captured is touched afterwards.
    auto reopened = FolderWatch::open(loop, folder, [&] { ++calls; self.reset(); }, [] {});
    ASSERT_TRUE(reopened.ok());
    self = std::move(reopened.value());
    std::ofstream(folder / "a") << "x";
    ASSERT_TRUE(loop.runUntil([&] { return calls > 0; }));
    EXPECT_FALSE(self);
    std::ofstream(folder / "b") << "x";
    loop.runUntilIdle();
    EXPECT_EQ(calls, 1);
}

TEST_F(FolderWatchTest, ClosedWatchCallsNothing) {
    // Closed before anything happens, so neither the new file nor the loss of the folder may reach
    // a callback.
    watch->close();
    std::ofstream(folder / "a") << "x";
    fs::remove_all(folder);
    settle();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(gone, 0);
}

TEST(FolderWatchOpenTest, MissingFolderOrAFileIsAnError) {
    MainLoop loop;
    velto::test::TempDir temp;
    auto file = temp.write("plain.txt", "x");
    // A path that doesn't exist and one that exists but isn't a folder must both fail, with the
    // path named in the message.
    for (const auto& path : {temp / "missing", file}) {
        auto opened = FolderWatch::open(loop, path, [] {}, [] {});
        ASSERT_FALSE(opened.ok()) << path;
        EXPECT_NE(opened.error().message.find(path.string()), std::string::npos) << opened.error().message;
    }
}

}  // namespace
