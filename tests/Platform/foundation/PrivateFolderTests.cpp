#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "Platform/foundation/PrivateFolder.h"
#include "tests/support/TempDir.h"

namespace velto::platform {
namespace {

namespace fs = std::filesystem;

TEST(PrivateFolder, OnlyAFolderOfThisUserWithMode0700Counts) {
    test::TempDir dir;
    EXPECT_TRUE(makeOwnPrivateFolder(dir / "a/b/steps"));
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "a/b/steps").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(makeOwnPrivateFolder(dir / "a/b/steps")) << "an existing private folder is kept";

    fs::create_directories(dir / "shared");
    ::chmod((dir / "shared").c_str(), 0755);
    EXPECT_FALSE(makeOwnPrivateFolder(dir / "shared"));
    EXPECT_EQ(fs::status(dir / "shared").permissions() & fs::perms::all, fs::perms(0755)) << "left as it is";

    fs::create_directory_symlink(dir / "a/b/steps", dir / "link");
    EXPECT_FALSE(isPrivateFolder(dir / "link")) << "a link to a private folder";
    EXPECT_FALSE(makeOwnPrivateFolder(dir / "link"));
    dir.write("file", "x");
    EXPECT_FALSE(makeOwnPrivateFolder(dir / "file"));
    EXPECT_FALSE(makeOwnPrivateFolder("relative/steps"));
}

TEST(PrivateFolder, TheRuntimeFolderFallsBackToAPrivateOneInTheCacheFolder) {
    test::TempDir dir;
    ASSERT_TRUE(makeOwnPrivateFolder(dir / "run"));
    const auto inHome = [&](const std::string& runtime) {
        return runtimeFolder({{"XDG_RUNTIME_DIR", runtime}, {"HOME", (dir / "home").string()}, {"TMPDIR", (dir / "tmp").string()}});
    };
    EXPECT_EQ(inHome((dir / "run").string()), dir / "run");
    fs::create_directories(dir / "open");
    ::chmod((dir / "open").c_str(), 0777);
    const auto own = inHome("");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->parent_path(), dir / "home/.cache");
    EXPECT_EQ(own->filename().string().rfind("velto-run-", 0), 0u) << *own;
    EXPECT_TRUE(isPrivateFolder(*own));
    for (const auto& runtime : {(dir / "open").string(), std::string("run")}) EXPECT_EQ(inHome(runtime), own) << runtime;
    EXPECT_FALSE(fs::exists(dir / "tmp")) << "the temporary folder isn't used";

    // The cache folder the environment names, only when no one else can change it or what is above it.
    fs::create_directories(dir / "cache");
    EXPECT_EQ(runtimeFolder({{"HOME", (dir / "home").string()}, {"XDG_CACHE_HOME", (dir / "cache").string()}})->parent_path(),
              dir / "cache");
    fs::create_directories(dir / "shared/cache");
    ::chmod((dir / "shared").c_str(), 0777);
    EXPECT_FALSE(runtimeFolder({{"HOME", (dir / "home").string()}, {"XDG_CACHE_HOME", (dir / "shared/cache").string()}}));
    EXPECT_FALSE(fs::exists(dir / "shared/cache/" / own->filename())) << "nothing is made there";
    fs::create_directories(dir / "sticky/cache");
    ::chmod((dir / "sticky").c_str(), 01777);
    EXPECT_TRUE(runtimeFolder({{"HOME", (dir / "home").string()}, {"XDG_CACHE_HOME", (dir / "sticky/cache").string()}}));
}

// A umask that lets the group write would leave the folders it makes open to it, and then refused.
TEST(PrivateFolder, TheFoldersTheRuntimeFolderMakesArePrivateWhateverTheUmask) {
    for (mode_t mask : {000, 002, 022, 077}) {
        SCOPED_TRACE(mask);
        test::TempDir dir;
        const mode_t was = ::umask(mask);
        const auto own = runtimeFolder({{"HOME", (dir / "home").string()}});
        const auto named = runtimeFolder({{"HOME", (dir / "home").string()}, {"XDG_CACHE_HOME", (dir / "xdg/cache").string()}});
        ::umask(was);
        ASSERT_TRUE(own);
        EXPECT_EQ(own->parent_path(), dir / "home/.cache");
        ASSERT_TRUE(named);
        EXPECT_EQ(named->parent_path(), dir / "xdg/cache");
        for (const char* made : {"home", "home/.cache", "xdg", "xdg/cache"})
            EXPECT_EQ(fs::status(dir / made).permissions() & fs::perms::all, fs::perms(0700)) << made;
    }
}

// Under a umask of 002 each user's own group holds only that user, and the folders made for them are
// group-writable: such a folder is still theirs alone, so the guard stays on.
TEST(PrivateFolder, AGroupWritableFolderCountsWhenItsGroupHoldsNoOneElse) {
    const uid_t me = ::geteuid();
    struct Case {
        const char* what;
        mode_t mode;
        std::optional<std::vector<uid_t>> users;
        bool counts;
    };
    const Case cases[] = {
        {"the group holds only this user", 0775, std::vector<uid_t>{me}, true},
        {"the group holds no one", 0775, std::vector<uid_t>{}, true},
        {"another user is in the group", 0775, std::vector<uid_t>{me, me + 1}, false},
        {"the group database can't tell", 0775, std::nullopt, false},
        {"anyone may write", 0777, std::vector<uid_t>{me}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        fs::create_directories(dir / "home/.cache");
        ::chmod((dir / "home/.cache").c_str(), c.mode);
        struct stat cache {};
        ASSERT_EQ(::stat((dir / "home/.cache").c_str(), &cache), 0);
        std::vector<gid_t> asked;
        const RuntimeLookups lookups{.groupUsers = [&](gid_t group) {
                                         asked.push_back(group);
                                         return c.users;
                                     },
                                     .machineId = dir / "machine-id"};
        const auto own = runtimeFolder({{"HOME", (dir / "home").string()}}, lookups);
        EXPECT_EQ(own.has_value(), c.counts);
        if (own) {
            EXPECT_EQ(own->parent_path(), dir / "home/.cache");
            EXPECT_TRUE(isPrivateFolder(*own));
        }
        for (gid_t group : asked) EXPECT_EQ(group, cache.st_gid) << "only the group of the open folder is asked";
    }
}

// The folder stays the same when the machine is renamed while a copy runs, and a home shared between
// computers keeps one for each.
TEST(PrivateFolder, TheFallbackFolderIsNamedByTheMachineIdNotTheMachinesName) {
    test::TempDir dir;
    const Environment env{{"HOME", (dir / "home").string()}};
    const auto named = [&](const std::string& id) {
        if (id.empty()) fs::remove(dir / "machine-id");
        else dir.write("machine-id", id);
        auto own = runtimeFolder(env, {.groupUsers = [](gid_t) { return std::nullopt; }, .machineId = dir / "machine-id"});
        return own ? own->filename().string() : std::string("none");
    };
    const std::string one = named("0123456789abcdef0123456789abcdef\n");
    EXPECT_EQ(one.rfind("velto-run-", 0), 0u) << one;
    EXPECT_EQ(one.find("0123456789abcdef"), std::string::npos) << "the id itself stays out of sight";
    EXPECT_EQ(named("0123456789abcdef0123456789abcdef\n"), one);
    const std::string other = named("fedcba9876543210fedcba9876543210\n");
    EXPECT_NE(other, one) << "another computer sharing the home";
    EXPECT_EQ(other.rfind("velto-run-", 0), 0u);
    const std::string byName = named("");
    EXPECT_EQ(byName.rfind("velto-run-", 0), 0u) << "without an id, the machine's name";
    EXPECT_NE(byName, one);
    EXPECT_EQ(named("not an id\n"), byName);
}

}  // namespace
}  // namespace velto::platform
