#include <gtest/gtest.h>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/Json.h"
#include "VeltoKit/feeds/Feed.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/LoopbackHub.h"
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
        EXPECT_EQ(rig.hub.callsOf("feed.read").size(), 1u);
        EXPECT_TRUE(rig.hub.callsOf("inbox.read").empty());
    }
}

TEST(FeedTest, ReadsItsListsAndCount) {
    struct Case {
        const char* json;
        std::size_t rows;
        std::int64_t count;
    };
    const std::string good = R"({"key":"a","why":"w"})";
    const std::string noWhy = R"({"key":"b"})";
    for (const auto& c : {Case{"{}", 0, 0}, Case{R"({"rows":[{"key":"a","why":"w"},{"key":"b"}],"count":7})", 1, 7},
                          Case{R"({"rows":[{"key":"a","why":"w"},{"key":"b"}]})", 1, 1},
                          Case{R"({"rows":[{"key":"a","why":"w"}],"count":"7"})", 1, 1},
                          Case{R"({"rows":[{"key":"a","why":"w"}],"count":7.5})", 1, 1},
                          Case{R"({"rows":[{"key":"a","why":"w"}],"count":18446744073709551616})", 1, 1},
                          Case{R"({"rows":[{"key":"a","why":"w"}],"count":-1e400})", 1, 1},
                          Case{R"({"rows":{"key":"a","why":"w"},"count":null})", 0, 0}}) {
        auto f = platform::json::decode<Feed>(c.json);
        ASSERT_TRUE(f) << c.json;
        EXPECT_EQ(f->rows.size(), c.rows) << c.json;
        EXPECT_EQ(f->count, c.count) << c.json;
        EXPECT_TRUE(f->canSnooze);
    }
    auto f = platform::json::decode<Feed>(R"({"rows":[],"later":[{"key":"l","why":"w","snoozedUntil":"2026-03-01T10:00:00Z"},{}],
        "done":[{"key":"d","why":"w"}],"inChat":[{"key":"i","why":"w"},3],
        "asking":[{"chatId":"c1","bot":"b"},{"chatId":"c2","bot":"b","requestId":"r","project":5}]})");
    ASSERT_TRUE(f);
    ASSERT_EQ(f->later.size(), 1u);
    EXPECT_TRUE(f->later[0].snoozedUntil);
    EXPECT_EQ(f->done.size(), 1u);
    EXPECT_EQ(f->inChat.size(), 1u);
    ASSERT_EQ(f->asking.size(), 1u);
    EXPECT_EQ(f->asking[0], (FeedAsking{"c2", std::nullopt, "b", "r", std::nullopt}));
}

FeedEntry entry(std::string key, FeedKind kind, std::optional<std::string> chat = std::nullopt,
                std::optional<std::string> fromChat = std::nullopt) {
    FeedEntry e;
    e.key = std::move(key);
    e.kind = kind;
    e.why = "w";
    e.chatId = std::move(chat);
    e.from.chatId = std::move(fromChat);
    e.setPlain(std::nullopt);
    return e;
}

TEST(FeedTest, WithoutTakesTheKeyOutOfRowsLaterInChatAndTheOrder) {
    BotAsk ask{"claude", 2, "c1", std::nullopt, {"k", "m"}};
    Feed f = Feed::make({entry("k", FeedKind::question), entry("m", FeedKind::question), entry("k", FeedKind::review)},
                        {entry("k", FeedKind::question)}, {FeedAsking{"c", "p", "b", "r", std::nullopt}},
                        {entry("k", FeedKind::question)}, true, {entry("k", FeedKind::other), entry("n", FeedKind::other)},
                        BotOrder::make({ask}, {}, OutsideAsks{1, "k", "line"}));
    EXPECT_EQ(f.count, 3);
    f.count = 40;
    Feed left = f.without("k");
    ASSERT_EQ(left.rows.size(), 1u);
    EXPECT_EQ(left.rows[0].key, "m");
    EXPECT_EQ(left.count, 1);
    EXPECT_TRUE(left.later.empty());
    EXPECT_EQ(left.done, f.done);
    ASSERT_EQ(left.inChat.size(), 1u);
    EXPECT_EQ(left.asking, f.asking);
    EXPECT_TRUE(left.canSnooze);
    ASSERT_TRUE(left.order);
    EXPECT_EQ(left.order->asking.at(0).keys, std::vector<std::string>{"m"});
    EXPECT_EQ(left.order->outside.count, 0);
    EXPECT_EQ(left.order->total, 1);
    EXPECT_EQ(f.without("K"), [&] { Feed same = f; same.count = 3; return same; }());
}

TEST(FeedTest, AskingChatsComeFromAskingsAndTheRowsThatAsk) {
    Feed f;
    f.asking = {FeedAsking{"a", std::nullopt, "b", "r", std::nullopt}, FeedAsking{"q", std::nullopt, "b", "r2", std::nullopt}};
    f.rows = {entry("ask:1", FeedKind::question, "q"), entry("approval:2", FeedKind::approval, std::nullopt, "ap"),
              entry("draft:3", FeedKind::review, std::nullopt, "dr"), entry("rev:4", FeedKind::review, "rv"),
              entry("x", FeedKind::failed, "fl"), entry("ask:5", FeedKind::question)};
    f.later = {entry("ask:6", FeedKind::question, "late")};
    EXPECT_EQ(f.askingChatIDs(), (std::set<std::string>{"a", "q", "ap", "dr"}));
}

TEST(FeedTest, TheInboxMadeIntoAFeed) {
    auto inbox = platform::json::decode<Inbox>(R"({"rows":[
        {"key":"a","kind":"approval","why":"Allow?","detail":"d","at":"2026-01-15T05:01:00Z","chatId":"c","taskId":"t",
         "project":"p","exit":"x","plain":"Plain","details":"more",
         "buttons":[{"label":"Open","action":"open"},{"label":"Yes","action":"a","input":{"k":"v"},"primary":true,"note":"n"}]},
        {"key":"b","why":"w"},{"key":"c","kind":"review","why":"w2"}],"count":12})");
    ASSERT_TRUE(inbox);
    Feed f = Feed::of(*inbox);
    EXPECT_EQ(f.count, 3);
    EXPECT_FALSE(f.canSnooze);
    EXPECT_FALSE(f.order);
    EXPECT_TRUE(f.later.empty() && f.asking.empty() && f.done.empty() && f.inChat.empty());
    const FeedEntry& a = f.rows.at(0);
    EXPECT_EQ(a.kind, FeedKind::approval);
    EXPECT_EQ(a.from, (FeedFrom{std::nullopt, std::nullopt, "p", std::nullopt, "c", "t", std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(a.buttons, (std::vector<FeedButton>{{"Open", "open", {}, false, std::nullopt, FeedVerb::open, std::nullopt},
                                                  {"Yes", "a", {{"k", "v"}}, true, "n", FeedVerb::other, std::nullopt}}));
    EXPECT_EQ(a.plain, "Plain");
    EXPECT_TRUE(a.hubPlain);
    EXPECT_EQ(a.row(), inbox->rows[0]);
    EXPECT_EQ(f.rows.at(1).plain, "w");
    EXPECT_FALSE(f.rows.at(1).hubPlain);
    EXPECT_EQ(f.rows.at(2).kind, FeedKind::review);
}

TEST(FeedTest, SnoozeAndDismissSendTheirInputsInKeyOrder) {
    FeedRig rig;
    const char* reply = R"({"rows":[{"key":"n","why":"w"}],"later":[{"key":"k","why":"w"}]})";
    rig.hub.reply("inbox.snooze", reply);
    rig.hub.reply("inbox.dismiss", reply);
    auto snoozed = test::runOnLoop(rig.loop, snooze(rig.hub, "k", 3, "c"));
    ASSERT_TRUE(snoozed);
    EXPECT_EQ(snoozed->later.at(0).key, "k");
    EXPECT_TRUE(snoozed->canSnooze);
    auto dismissed = test::runOnLoop(rig.loop, dismissFeedEntry(rig.hub, "k", "c"));
    ASSERT_TRUE(dismissed);
    auto snoozeCall = rig.hub.callsOf("inbox.snooze").at(0);
    EXPECT_EQ(snoozeCall.input.dump(), R"({"key":"k","hours":3,"clientId":"c"})");
    EXPECT_FALSE(snoozeCall.timeout);  // the action's own 20 s
    auto dismissCall = rig.hub.callsOf("inbox.dismiss").at(0);
    EXPECT_EQ(dismissCall.input.dump(), R"({"key":"k","clientId":"c"})");
    EXPECT_FALSE(dismissCall.timeout);
    auto read = rig.read();
    ASSERT_FALSE(read);  // no feed.read reply and no inbox.read: the inbox's refusal
    EXPECT_EQ(rig.hub.callsOf("feed.read").at(0).input.dump(), "{}");
    EXPECT_EQ(rig.hub.callsOf("inbox.read").at(0).input.dump(), "{}");

    rig.hub.fail("inbox.snooze", HubError::gateway());
    auto failed = test::runOnLoop(rig.loop, snooze(rig.hub, "k", 1, "c"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(std::get<HubError>(failed.error()), HubError::gateway());
}

TEST(FeedTest, OverTheHubClient) {
    const std::string feedPath = "/api/v1/actions/feed.read", inboxPath = "/api/v1/actions/inbox.read";
    {
        test::LoopbackHub rig;
        rig.hub.reply("POST", feedPath, 400, R"({"error":"feed.read isn't on the list"})");
        rig.hub.reply("POST", inboxPath, 200, R"({"rows":[{"key":"a","why":"w"}],"count":4})");
        auto client = rig.client();
        auto f = rig.run(feed(client));
        ASSERT_TRUE(f);
        EXPECT_FALSE(f->canSnooze);
        EXPECT_EQ(f->count, 4);
        auto feedSeen = rig.only(feedPath);
        EXPECT_EQ(feedSeen.body, "{}");
        EXPECT_EQ(rig.only(inboxPath).body, "{}");
        auto all = rig.hub.seen();
        ASSERT_GE(all.size(), 2u);
        EXPECT_EQ(all[all.size() - 2].path, feedPath);
        EXPECT_EQ(all.back().path, inboxPath);
    }
    struct Case {
        const char* name;
        int status;
        const char* body;
    };
    for (const auto& c : {Case{"5xx", 500, R"({"error":"not on the list"})"}, Case{"401", 401, R"({"error":"on the list"})"},
                          Case{"gateway", 502, "<html>Bad gateway</html>"},
                          Case{"HTML with 200", 200, "<html>Welcome</html>"}}) {
        test::LoopbackHub rig;
        rig.hub.reply("POST", feedPath, c.status, c.body);
        auto client = rig.client();
        auto f = rig.run(feed(client));
        EXPECT_FALSE(f) << c.name;
        EXPECT_EQ(rig.hub.seen(feedPath).size(), 1u) << c.name;
        EXPECT_TRUE(rig.hub.seen(inboxPath).empty()) << c.name;
        if (c.status == 200) EXPECT_TRUE(test::failedToDecode(f)) << c.name;
    }
    {
        test::LoopbackHub rig;
        rig.hub.reply("POST", "/api/v1/actions/inbox.snooze", 200, "{}");
        auto client = rig.client();
        EXPECT_TRUE(rig.run(snooze(client, "k", 3, "c")));
        EXPECT_EQ(rig.only("/api/v1/actions/inbox.snooze").body, R"({"key":"k","hours":3,"clientId":"c"})");
    }
}

TEST(FeedTest, BadInputGivesTheFallbackOrTheDecodersError) {
    // Entries nested as deep as the parser goes, and one level past it.
    auto nested = [](int levels) {
        std::string s;
        for (int i = 0; i < levels; ++i) s += R"({"key":"k","why":"w","items":[)";
        s += R"({"key":"leaf","why":"w"})";
        for (int i = 0; i < levels; ++i) s += "]}";
        return R"({"rows":[)" + s + "]}";
    };
    auto deep = platform::json::decode<Feed>(nested(510));
    ASSERT_TRUE(deep);
    const FeedEntry* e = &deep->rows.at(0);
    int depth = 0;
    while (!e->items.empty()) {
        e = &e->items[0];
        ++depth;
    }
    EXPECT_EQ(depth, 510);
    EXPECT_EQ(e->key, "leaf");
    EXPECT_FALSE(platform::json::decode<Feed>(nested(600)));

    std::string why(1 << 20, 'x');
    auto big = platform::json::decode<Feed>(R"({"rows":[{"key":"k","why":")" + why + R"("}]})");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->rows.at(0).plain.size(), why.size());
    EXPECT_FALSE(platform::json::decode<Feed>("<html>Welcome</html>"));
}

}  // namespace
}  // namespace velto::kit
