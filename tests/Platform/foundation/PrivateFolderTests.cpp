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

TEST(PrivateFolder, TheRuntimeFolderFallsBackToAPrivateOneInTheTemporaryFolder) {
    test::TempDir dir;
    ASSERT_TRUE(makeOwnPrivateFolder(dir / "run"));
    EXPECT_EQ(runtimeFolder({{"XDG_RUNTIME_DIR", (dir / "run").string()}, {"TMPDIR", (dir / "tmp").string()}}),
              dir / "run");
    fs::create_directories(dir / "open");
    ::chmod((dir / "open").c_str(), 0777);
    const fs::path own = dir / "tmp" / ("velto-" + std::to_string(::geteuid()));
    for (const auto& runtime : {(dir / "open").string(), std::string("run"), std::string()})
        EXPECT_EQ(runtimeFolder({{"XDG_RUNTIME_DIR", runtime}, {"TMPDIR", (dir / "tmp").string()}}), own) << runtime;
    EXPECT_TRUE(isPrivateFolder(own));
}

}  // namespace
}  // namespace velto::platform
