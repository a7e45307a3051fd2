#include "VeltoKit/library/Reach.h"

#include <gtest/gtest.h>

namespace velto::kit {
namespace {

TEST(Reach, Gives) {
    Reach all;
    all.botsOff = {"codex"};
    EXPECT_TRUE(all.gives("claude"));
    EXPECT_FALSE(all.gives("codex"));
    Reach some{false, {"claude"}, {"claude"}, true, {}};
    EXPECT_TRUE(some.gives("claude")) << "botsOff counts only for every bot";
    EXPECT_FALSE(some.gives("Claude"));
    EXPECT_FALSE((Reach{false, {}, {}, false, {}}).gives("claude"));
}

TEST(Reach, HashFollowsEquality) {
    Reach a{false, {"x"}, {}, true, {}};
    Reach b = a;
    EXPECT_EQ(std::hash<Reach>{}(a), std::hash<Reach>{}(b));
    b.bots = {};
    b.botsOff = {"x"};
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<Reach>{}(a), std::hash<Reach>{}(b)) << "lists are fed apart";
}

}  // namespace
}  // namespace velto::kit
