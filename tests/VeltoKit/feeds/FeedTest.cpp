#include <gtest/gtest.h>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/Json.h"
#include "VeltoKit/feeds/Feed.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

TEST(FeedTest, ReadsAskingAndOrder) {
    auto empty = platform::json::decode<Feed>("{}");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->asking.empty());
    EXPECT_FALSE(empty->order);
    EXPECT_TRUE(empty->canSnooze);
    EXPECT_FALSE(platform::json::decode<Feed>("[]"));

    auto f = platform::json::decode<Feed>(R"({"asking":[
        {"chatId":"c1","project":"p","bot":"claude","requestId":"r1","at":"2026-01-02T03:04:05Z"},
        {"chatId":"c2","bot":"codex"},
        {"chatId":"c3","project":5,"bot":"codex","requestId":"r3","at":"soon"}],
        "order":{"asking":"no"}})");
    ASSERT_TRUE(f);
    ASSERT_EQ(f->asking.size(), 2u);
    EXPECT_TRUE(f->asking[0].at);
    EXPECT_FALSE(f->asking[1].project);
    EXPECT_FALSE(f->asking[1].at);
    ASSERT_TRUE(f->order);
    EXPECT_TRUE(f->isAsking("c3"));
    EXPECT_FALSE(f->isAsking("c2"));
    EXPECT_EQ(f->askingIn("p").size(), 1u);
    EXPECT_TRUE(f->askingIn("q").empty());
}

struct FeedRig {
    platform::MainLoop loop;
    test::RecordingHub hub;
    platform::Result<Feed, HubFailure> read() { return test::runOnLoop(loop, feed(hub)); }
};

TEST(FeedTest, FallsBackToTheInboxOnlyWhenTheHubLacksTheAction) {
    {
        FeedRig rig;
        rig.hub.reply("feed.read", R"({"asking":[{"chatId":"c","bot":"b","requestId":"r"}]})");
        auto f = rig.read();
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->canSnooze);
        EXPECT_TRUE(rig.hub.callsOf("inbox.read").empty());
        EXPECT_EQ(rig.hub.callsOf("feed.read").at(0).input.dump(), "{}");
    }
    {
        FeedRig rig;
        rig.hub.fail("feed.read", HubError::server("feed.read is NOT ON THE LIST."));
        rig.hub.reply("inbox.read", R"({"rows":[],"count":3})");
        auto f = rig.read();
        ASSERT_TRUE(f);
        EXPECT_FALSE(f->canSnooze);
        EXPECT_EQ(rig.hub.callsOf("inbox.read").size(), 1u);
    }
    {
        FeedRig rig;  // neither: the inbox's error is the one seen
        rig.hub.fail("inbox.read", HubError::failing("inbox broke"));
        auto f = rig.read();
        ASSERT_FALSE(f);
        EXPECT_EQ(std::get<HubError>(f.error()), HubError::failing("inbox broke"));
    }
    for (auto failure : {HubError::failing("not on the list"), HubError::gateway(), HubError::refused(),
                         HubError::unreachable()}) {
        FeedRig rig;
        rig.hub.fail("feed.read", failure);
        auto f = rig.read();
        ASSERT_FALSE(f);
        EXPECT_EQ(std::get<HubError>(f.error()), failure);
        EXPECT_TRUE(rig.hub.callsOf("inbox.read").empty());
    }
}

}  // namespace
}  // namespace velto::kit
