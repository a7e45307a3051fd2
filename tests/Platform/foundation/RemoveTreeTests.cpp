/*
 * Builds awkward folder trees in a temporary directory, hands them to removeTree, and checks that
 * the tree is gone while what lies outside it is untouched. The trees are deeper than a path can
 * name, hold links, or carry modes that bar their own owner. Order matters in two places: the
 * descriptor limit is lowered only after the deep tree stands and is restored before the checks,
 * and ownership and modes are set only after a tree has been filled.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "Platform/foundation/RemoveTree.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"

using velto::platform::removeTree;
namespace fs = std::filesystem;

namespace {

// `levels` folders one inside the other under `top`, made by descriptor, since the whole path is
// longer than any path the system takes.
void makeDeep(const fs::path& top, int levels) {
    int at = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    // A failed ASSERT leaves only this helper, so the calling test goes on with whatever was
    // built.
    ASSERT_GE(at, 0);
    for (int n = 0; n < levels; ++n) {
        ASSERT_EQ(::mkdirat(at, "d", 0755), 0);
        // Levels 0, 100, 200 and so on also get an empty file, 30 of them for 3000 levels, so the
        // removal meets files beside folders far down.
        if (n % 100 == 0) ::close(::openat(at, "file", O_CREAT | O_WRONLY, 0644));
        // The child is opened before its parent is closed, so at most two levels are open at a
        // time, however deep the tree gets.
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
        // The iterator's own descriptor is counted too. With 6 entries seen and 16 spare, the
        // limit becomes 22.
        for (const auto& e : fs::directory_iterator("/proc/self/fd")) (void)e, ++open;
        rlimit few = old_;
        // Only the soft limit goes down, never above its old value; the hard limit stays, so the
        // destructor can raise the soft one again without privileges.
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
    // 3000 levels of "/d" add 6000 bytes, past the 4096 that Linux allows a path.
    makeDeep(stage, 3000);
    std::error_code ec;
    bool removed = false;
    {
        // 16 spare descriptors are far fewer than 3000 levels, so a removal holding one open per
        // level would fail. The scope ends before the checks, which then run under the old limit.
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
    // A missing path counts as success and leaves the error code clear.
    EXPECT_TRUE(removeTree(dir / "never", ec));
    EXPECT_FALSE(ec);
    dir.write("file", "x");
    EXPECT_TRUE(removeTree(dir / "file", ec));
    EXPECT_FALSE(fs::exists(dir / "file"));
}

}  // namespace

namespace {

// lchown changes a link itself and not its target, and the iterator doesn't enter linked folders
// by default.
void ownAll(const fs::path& top, uid_t user, gid_t group) {
    ASSERT_EQ(::lchown(top.c_str(), user, group), 0);
    for (const auto& e : fs::recursive_directory_iterator(top)) ASSERT_EQ(::lchown(e.path().c_str(), user, group), 0);
}

// Gives 0 when the path can't be read, which looks the same as mode 0000; a caller expecting
// another mode still fails on it.
mode_t modeOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Folders of the tree that their owner may not change or enter go too; a folder outside, named by a
// link inside, keeps its mode and what it holds.
TEST(RemoveTree, RemovesFoldersTheirOwnerMayNotChange) {
    // Paths are relative to the stage folder, and an empty one in `modes` means the stage folder
    // itself.
    struct Case {
        std::string what;
        std::vector<std::string> files;
        std::vector<std::pair<std::string, mode_t>> modes;  // deepest first
    } cases[] = {
        {"a read-only folder inside", {"a/f"}, {{"a", 0555}}},
        {"a folder nobody may enter inside", {"a/b/f", "a/g"}, {{"a/b", 0000}}},
        {"read-only folders in one another", {"a/b/c/f"}, {{"a/b/c", 0000}, {"a/b", 0555}, {"a", 0555}}},
        {"a read-only top", {"f", "a/f"}, {{"a", 0500}, {"", 0555}}},
        {"a top nobody may enter", {"f", "a/f"}, {{"", 0000}}},
    };
    for (const auto& c : cases) {
        velto::test::TempDir dir;
        // The account's own folder, reached through the test's.
        ::chmod(dir.path().c_str(), 0711);
        const fs::path own = dir / "own", stage = own / "stage", outside = own / "outside";
        dir.write("own/outside/kept", "kept");
        for (const auto& f : c.files) dir.write("own/stage/" + f, "x");
        fs::create_directory_symlink(outside, stage / "to-outside");
        ownAll(own, velto::test::unprivilegedUser(), velto::test::unprivilegedGroup());
        // A removal that followed the link and loosened the folder to empty it would show up as a
        // changed mode.
        ASSERT_EQ(::chmod(outside.c_str(), 0555), 0);
        for (const auto& [folder, mode] : c.modes) ASSERT_EQ(::chmod((stage / folder).c_str(), mode), 0) << c.what;

        auto result = velto::test::asUnprivileged([&] {
            std::error_code ec;
            const bool removed = removeTree(stage, ec);
            struct stat st {};
            // The outcome comes back as bits in one number: 5, for instance, means not removed and
            // still there, with no error given.
            return (removed ? 0 : 1) | (ec ? 2 : 0) | (::lstat(stage.c_str(), &st) == 0 ? 4 : 0);
        });
        if (!result) GTEST_SKIP() << "no account without privileges to run as";
        EXPECT_EQ(*result, 0) << c.what << " (1: not removed, 2: an error, 4: still there)";
        EXPECT_EQ(modeOf(outside), 0555u) << c.what;
        EXPECT_EQ(dir.read("own/outside/kept"), "kept") << c.what;
    }
}

}  // namespace
