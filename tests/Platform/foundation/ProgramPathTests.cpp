/*
 * Checks the search for a program by name: searchFolders splits a PATH text into folders,
 * findProgram looks through such folders in order, and findOnPath starts from an environment. The
 * searches run on real files in two scratch folders that the fixture makes anew for each test.
 */
#include "Platform/foundation/ProgramPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

namespace velto::platform {
namespace {

namespace fs = std::filesystem;

TEST(ProgramPath, SearchFoldersKeepAbsolutePiecesInOrder) {
    using Paths = std::vector<fs::path>;
    // Empty pieces are dropped. A shell would take them for the working folder.
    EXPECT_EQ(searchFolders("/usr/bin::/bin:"), (Paths{"/usr/bin", "/bin"}));
    EXPECT_EQ(searchFolders("bin:./tools:/opt/x:~/y"), (Paths{"/opt/x"})) << "relative pieces would follow the working folder";
    EXPECT_EQ(searchFolders(""), Paths{});
    EXPECT_EQ(searchFolders(":::"), Paths{});
}

// The process id in the folder's name keeps test programs running at once out of each other's
// files.
struct Programs : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("velto-program-path-" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir / "one");
        fs::create_directories(dir / "two");
    }
    void TearDown() override { fs::remove_all(dir); }
    void file(const fs::path& path, fs::perms mode) {
        std::ofstream(path) << "#!/bin/sh\n";
        // The mode is set afterwards because a stream creates its file without execute permission.
        fs::permissions(path, mode);
    }
};

TEST_F(Programs, FirstExecutableRegularFileWins) {
    file(dir / "one/tool", fs::perms::owner_read);                  // not executable
    // A folder's search permission is the same bit as a file's execute permission, so the mode
    // alone can't tell them apart.
    fs::create_directories(dir / "one/other");                      // a folder, though searchable
    file(dir / "two/tool", fs::perms::owner_all);
    file(dir / "two/other", fs::perms::owner_all);
    fs::create_symlink(dir / "two/tool", dir / "one/linked");
    const std::vector<fs::path> folders{dir / "one", dir / "two"};
    EXPECT_EQ(findProgram("tool", folders), dir / "two/tool");
    EXPECT_EQ(findProgram("other", folders), dir / "two/other");
    // The link is followed to judge the file, but the answer is the link's own path.
    EXPECT_EQ(findProgram("linked", folders), dir / "one/linked");
    EXPECT_EQ(findProgram("missing", folders), std::nullopt);
    // Joining a folder with "/bin/sh" gives "/bin/sh" itself, so without this refusal a name could
    // lead out of the folders searched.
    for (const char* bad : {"", "two/tool", "/bin/sh", ".", ".."}) EXPECT_EQ(findProgram(bad, folders), std::nullopt) << bad;
}

TEST_F(Programs, FallbackStandsForAMissingOrEmptyPath) {
    file(dir / "two/tool", fs::perms::owner_all);
    const std::string two = (dir / "two").string();
    EXPECT_EQ(findOnPath({{"PATH", two}}, "tool"), dir / "two/tool");
    EXPECT_EQ(findOnPath({{"PATH", (dir / "one").string()}}, "tool", two), std::nullopt) << "a PATH given is the PATH";
    EXPECT_EQ(findOnPath({}, "tool"), std::nullopt);
    EXPECT_EQ(findOnPath({}, "tool", two), dir / "two/tool");
    // An empty PATH counts as none, so the fallback is used.
    EXPECT_EQ(findOnPath({{"PATH", ""}}, "tool", two), dir / "two/tool");
}

}  // namespace
}  // namespace velto::platform
