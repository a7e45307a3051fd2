#include "Platform/foundation/PathName.h"

#include <gtest/gtest.h>

namespace velto::platform {
namespace {

TEST(PathName, LastComponentFollowsThePlatformRule) {
    struct Case {
        const char* path;
        const char* last;
    };
    for (auto c : std::initializer_list<Case>{{"notes/2024/plan.md", "plan.md"}, {"notes/2024/", "2024"},
                                              {"a/b//", "b"}, {"/", "/"}, {"///", "/"}, {"", ""}, {"plan", "plan"},
                                              {"~/Code/", "Code"}, {"/Users/me/.hidden", ".hidden"}})
        EXPECT_EQ(lastPathComponent(c.path), c.last) << c.path;
}

}  // namespace
}  // namespace velto::platform
