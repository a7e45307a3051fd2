/*
 * Checks how many requests wait for the user in each chat, counted from a feed together with the
 * set of chats that are asking now. Feeds are written as JSON and read through feedOf, so the
 * field names and fallbacks of the reader are tested along with the counting. The later tests
 * start from ready counts for sums, labels and sorting, and then look up the chat that a row's key
 * belongs to.
 */
#include <gtest/gtest.h>

#include "VeltoKit/chat/ChatsWaiting.h"
#include "VeltoKit/feeds/Feed.h"
#include "tests/VeltoKit/chat/ChatTesting.h"

namespace velto::kit {
namespace {

Feed feedOf(const std::string& json) { return velto::test::mustRead<Feed>(json); }

TEST(ChatsWaiting, CountsFromTheFeedTable) {
    struct Case {
        const char* name;
        const char* rows;
        std::set<std::string> askingNow;
        std::map<std::string, int64_t> expected;
    };
    // Bulk rows and rows with an "approvals:" key count their items, so five items give 5; another
    // row with items counts 1. The chat may come from chatId or from "from". Asking now only lifts
    // a chat to at least 1: a has two rows and stays at 2, b has none and gets 1.
    const std::vector<Case> cases = {
        {"question and approval count one each",
         R"([{"key":"ask:1","why":"","kind":"question","chatId":"a"},{"key":"approval:2","why":"","kind":"approval","from":{"chatId":"a"}}])",
         {}, {{"a", 2}}},
        {"reviews count only drafts",
         R"([{"key":"review:1","why":"","kind":"review","chatId":"a"},{"key":"draft:2","why":"","kind":"review","chatId":"b"}])",
         {}, {{"b", 1}}},
        {"other kinds never count",
         R"([{"key":"k1","why":"","kind":"blocked","chatId":"a"},{"key":"k2","why":"","kind":"failed","chatId":"a"},{"key":"k3","why":"","kind":"problem","chatId":"a"},{"key":"k4","why":"","kind":"nonsense","chatId":"a"}])",
         {}, {}},
        {"bulk approval of five",
         R"([{"key":"bulk:1","why":"","kind":"approval","chatId":"a","bulk":true,"items":[{"key":"i1","why":""},{"key":"i2","why":""},{"key":"i3","why":""},{"key":"i4","why":""},{"key":"i5","why":""}]}])",
         {}, {{"a", 5}}},
        {"approvals: key counts its items",
         R"([{"key":"approvals:x","why":"","kind":"approval","chatId":"a","items":[{"key":"i1","why":""},{"key":"i2","why":""}]}])",
         {}, {{"a", 2}}},
        {"items without bulk count one",
         R"([{"key":"group","why":"","kind":"approval","chatId":"a","items":[{"key":"i1","why":""},{"key":"i2","why":""}]}])",
         {}, {{"a", 1}}},
        {"asking now with two rows stays two; alone gives one",
         R"([{"key":"ask:1","why":"","kind":"question","chatId":"a"},{"key":"ask:2","why":"","kind":"question","chatId":"a"}])",
         {"a", "b"}, {{"a", 2}, {"b", 1}}},
        {"an entry without a chat adds nothing", R"([{"key":"ask:1","why":"","kind":"question","from":{}}])", {}, {}},
    };
    for (const auto& c : cases) {
        Feed feed = feedOf(std::string(R"({"rows":)") + c.rows + "}");
        EXPECT_EQ(ChatsWaiting(&feed, c.askingNow).byChat, c.expected) << c.name;
    }
    // Without a feed the chats asking now still count.
    EXPECT_EQ(ChatsWaiting(nullptr, {"x"}).byChat, (std::map<std::string, int64_t>{{"x", 1}}));
    // The feed's askings count too.
    Feed asking = feedOf(R"({"asking":[{"chatId":"q","bot":"claude","requestId":"r"}]})");
    EXPECT_EQ(ChatsWaiting(&asking, {}).count("q"), 1);
}

TEST(ChatsWaiting, SumsLabelsAndOrder) {
    // Counts of zero or less are dropped, leaving a and b with 2 + 3 = 5.
    ChatsWaiting w({{"a", 2}, {"b", 3}, {"zero", 0}, {"minus", -1}});
    EXPECT_EQ(w.byChat.size(), 2u);
    EXPECT_EQ(w.total(), 5);
    EXPECT_EQ(ChatsWaiting::none().total(), 0);
    std::vector<Chat> chats = {test::chatAt("a", 1, BotID::claude()), test::chatAt("b", 1, BotID::codex()),
                               test::chatAt("c", 1, BotID::claude())};
    EXPECT_EQ(w.requestCount(chats), 5);
    // Only chats of that bot are summed: a gives 2 and c, which has no entry, gives 0.
    EXPECT_EQ(w.count(BotID::claude(), chats), 2);
    // Adding 3 to the largest int64_t would overflow, which is undefined for signed numbers; the
    // total stops at the maximum.
    ChatsWaiting huge({{"a", INT64_MAX}, {"b", 3}});
    EXPECT_EQ(huge.total(), INT64_MAX);

    EXPECT_EQ(ChatsWaiting::requestLabel(0), "0 requests");
    EXPECT_EQ(ChatsWaiting::requestLabel(1), "1 request");
    EXPECT_EQ(ChatsWaiting::requestLabel(3), "3 requests");

    const std::vector<std::string> list = {"c", "b", "x", "a"};
    // Higher counts come first: b with 3, then a with 2. c and x both count 0 and stay in the
    // order they had in the list.
    auto sorted = ChatsWaiting::sorted<std::string>(list, [](const std::string& s) { return s; }, w);
    EXPECT_EQ(sorted, (std::vector<std::string>{"b", "a", "c", "x"}));
}

TEST(ChatsWaiting, ChatOfAKey) {
    // r1 has an empty chatId, which counts as missing, so the chat in "from" is used.
    Feed feed = feedOf(R"({"rows":[{"key":"r1","why":"","chatId":"","from":{"chatId":"f1"}},
        {"key":"g","why":"","items":[{"key":"inner","why":"","chatId":"c-inner"}]}],
        "later":[{"key":"snoozed","why":"","chatId":"c-later"}]})");
    // The prefix with no id after it names no chat.
    EXPECT_EQ(ChatsWaiting::chat("chat:", &feed), std::nullopt);
    // A "chat:" key holds the id itself and needs no feed.
    EXPECT_EQ(ChatsWaiting::chat("chat:abc", nullptr), "abc");
    EXPECT_EQ(ChatsWaiting::chat("r1", &feed), "f1");
    EXPECT_EQ(ChatsWaiting::chat("inner", &feed), "c-inner");
    EXPECT_EQ(ChatsWaiting::chat("snoozed", &feed), "c-later");
    // The group has no chat of its own, and the chat of its item is not taken for it.
    EXPECT_EQ(ChatsWaiting::chat("g", &feed), std::nullopt);
    EXPECT_EQ(ChatsWaiting::chat("r1", nullptr), std::nullopt);
}

}  // namespace
}  // namespace velto::kit
