/*
 * Checks how a path splits into its last component and that component's ending, each from a table
 * of paths and expected answers.
 */
#include "Platform/foundation/PathName.h"

#include <gtest/gtest.h>

namespace velto::platform {
namespace {

TEST(PathName, LastComponentFollowsThePlatformRule) {
    struct Case {
        const char* path;
        const char* last;
    };
    // Trailing slashes are dropped before the last piece is taken, so "a/b//" gives "b". A path of
    // nothing but slashes gives a single "/".
    for (auto c : std::initializer_list<Case>{{"notes/2024/plan.md", "plan.md"}, {"notes/2024/", "2024"},
                                              {"a/b//", "b"}, {"/", "/"}, {"///", "/"}, {"", ""}, {"plan", "plan"},
                                              {"~/Code/", "Code"}, {"/Users/me/.hidden", ".hidden"}})
        EXPECT_EQ(lastPathComponent(c.path), c.last) << c.path;
}

TEST(PathName, EndingIsWhatFollowsTheLastDotOfTheLastComponent) {
    struct Case {
        const char* path;
        const char* ending;
    };
    // A dot that starts the name opens no ending, and neither does one with nothing after it.
    for (auto c : std::initializer_list<Case>{{"plan.md", "md"}, {"a.tar.gz", "gz"}, {".env", ""}, {"file.", ""},
                                              {"dir.d/plan", ""}, {"dir/plan.txt/", "txt"}, {"..", ""}, {"", ""},
                                              {"a..b", "b"}})
        EXPECT_EQ(pathExtension(c.path), c.ending) << c.path;
}

}  // namespace
}  // namespace velto::platform
