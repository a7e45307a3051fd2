#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace
}  // namespace velto::platform
