#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "Platform/foundation/RemoveTree.h"
#include "tests/support/TempDir.h"

using velto::platform::removeTree;
namespace fs = std::filesystem;

namespace {

// `levels` folders one inside the other under `top`, made by descriptor, since the whole path is
// longer than any path the system takes.
void makeDeep(const fs::path& top, int levels) {
    int at = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(at, 0);
    for (int n = 0; n < levels; ++n) {
        ASSERT_EQ(::mkdirat(at, "d", 0755), 0);
        if (n % 100 == 0) ::close(::openat(at, "file", O_CREAT | O_WRONLY, 0644));
        const int next = ::openat(at, "d", O_RDONLY | O_DIRECTORY);
        ::close(at);
        ASSERT_GE(next, 0);
        at = next;
    }
    ::close(at);
}

// Keeps the process to a few more open descriptors than it has now, for as long as it lives.
class FewDescriptors {
public:
    explicit FewDescriptors(rlim_t spare) {
        ::getrlimit(RLIMIT_NOFILE, &old_);
        rlim_t open = 0;
        for (const auto& e : fs::directory_iterator("/proc/self/fd")) (void)e, ++open;
        rlimit few = old_;
        few.rlim_cur = std::min<rlim_t>(old_.rlim_cur, open + spare);
        ::setrlimit(RLIMIT_NOFILE, &few);
    }
    ~FewDescriptors() { ::setrlimit(RLIMIT_NOFILE, &old_); }

private:
    rlimit old_{};
};

TEST(RemoveTree, RemovesAFolderDeeperThanAnyPathWithFewDescriptors) {
    velto::test::TempDir dir;
    const fs::path stage = dir / "stage";
    fs::create_directories(stage);
    makeDeep(stage, 3000);
    std::error_code ec;
    bool removed = false;
    {
        FewDescriptors few(16);
        removed = removeTree(stage, ec);
    }
    EXPECT_TRUE(removed) << ec.message();
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_FALSE(fs::exists(fs::symlink_status(stage)));
}

TEST(RemoveTree, RemovesLinksWithoutFollowingThem) {
    velto::test::TempDir dir;
    const fs::path outside = dir / "outside";
    dir.write("outside/kept", "kept");
    dir.write("stage/a/b/file", "x");
    dir.write("stage/.removing-1/c", "x");
    fs::create_directories(dir / "stage/a/b/c/d");
    fs::create_directory_symlink(outside, dir / "stage/a/to-outside");
    fs::create_symlink(outside / "kept", dir / "stage/a/b/to-kept");
    fs::create_symlink(dir / "nowhere", dir / "stage/dangling");
    std::error_code ec;
    EXPECT_TRUE(removeTree(dir / "stage", ec)) << ec.message();
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "stage")));
    EXPECT_EQ(dir.read("outside/kept"), "kept");

    // A link given itself goes, and what it names stays.
    fs::create_directory_symlink(outside, dir / "link");
    EXPECT_TRUE(removeTree(dir / "link", ec));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "link")));
    EXPECT_EQ(dir.read("outside/kept"), "kept");
}

TEST(RemoveTree, NothingThereIsNoFailure) {
    velto::test::TempDir dir;
    std::error_code ec;
    EXPECT_TRUE(removeTree(dir / "never", ec));
    EXPECT_FALSE(ec);
    dir.write("file", "x");
    EXPECT_TRUE(removeTree(dir / "file", ec));
    EXPECT_FALSE(fs::exists(dir / "file"));
}

}  // namespace
