/*
 * Checks that a block needs only its reason to be read, with the other fields falling back, and
 * that a change to one is written with or without its waiting list.
 */
#include "VeltoKit/foundation/Blocked.h"

#include <gtest/gtest.h>

#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using test::mustRead;

TEST(Blocked, OnlyAReasonIsRequiredAndUnreadableWaitsAreLeftOut) {
    // The two lists fail differently: the number in waitingOn empties that list, while waiting
    // loses just t2, which has no title.
    auto b = mustRead<Blocked>(R"({"reason":"Needs keys","waitingOn":["t1",2],"since":"not a time",
        "waiting":[{"id":"t1","title":"Get keys","kind":"Task","owner":4,"state":3},{"id":"t2"},
                   {"id":"t3","title":"Plan it","kind":"plan","owner":"you","project":"p"}]})");
    EXPECT_EQ(b.reason, "Needs keys");
    EXPECT_TRUE(b.waitingOn.empty());
    EXPECT_FALSE(b.since);
    ASSERT_EQ(b.waiting.size(), 2u);
    // An unrecognized kind doesn't drop the entry; its text is kept as it came.
    EXPECT_EQ(b.waiting[0].kind.kind(), WaitingOn::Kind::Case::unknown);
    EXPECT_EQ(b.waiting[0].kind.text(), "Task");
    EXPECT_FALSE(b.waiting[0].owner);
    EXPECT_EQ(b.waiting[0].state, "");
    EXPECT_EQ(b.waiting[1].kind, WaitingOn::Kind::fromRaw("plan"));
    EXPECT_EQ(b.waiting[1].project, "p");
    EXPECT_EQ(mustRead<WaitingOn>(R"({"id":"a","title":"b"})").kind, WaitingOn::Kind::fromRaw(""));
    EXPECT_FALSE(test::read<Blocked>(R"({"waitingOn":[]})"));
    EXPECT_FALSE(test::read<Blocked>(R"({"reason":5})"));
}

TEST(BlockedChange, WritesTheWaitingListOnlyWhenThere) {
    EXPECT_EQ((BlockedChange{"Why", std::nullopt}).toJson().dump(), R"({"reason":"Why"})");
    // An empty list is written as [], so it stays distinct from no list.
    EXPECT_EQ((BlockedChange{"Why", std::vector<std::string>{}}).toJson().dump(), R"({"reason":"Why","waitingOn":[]})");
    EXPECT_EQ((BlockedChange{"", std::vector<std::string>{"a", "b"}}).toJson().dump(),
              R"({"reason":"","waitingOn":["a","b"]})");
}

}  // namespace
}  // namespace velto::kit
