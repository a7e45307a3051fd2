/*
 * Checks BotOrder, the list of bots that are asking, the rest, and the asks from outside, along
 * with their total. Reading from JSON forgives damaged parts, without() gives a new order with one
 * key dealt with, and split() and ask() match the order against known bots. Counts are 64-bit and
 * arrive from the hub, so their sums are tried at both ends of the range.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Platform/foundation/Json.h"
#include "VeltoKit/feeds/BotOrder.h"
#include "VeltoKit/foundation/BotID.h"

namespace velto::kit {
namespace {

// A failed read is recorded as a test failure and gives an empty order, so the caller doesn't go
// on with a missing value.
BotOrder order(std::string_view text) {
    auto read = platform::json::decode<BotOrder>(text);
    EXPECT_TRUE(read) << text;
    return read ? *read : BotOrder{};
}

TEST(BotOrderTest, ReadsLeniently) {
    auto empty = order("{}");
    EXPECT_EQ(empty, (BotOrder{{}, {}, OutsideAsks{0, {}, {}}, 0}));

    // The first ask has no count and takes its 3 keys; the second has a count of the wrong type
    // and does the same, losing its chatId as well. The third has no bot and is dropped. With no
    // total sent it is summed: 3 + 3 + 1 + 2 = 9.
    auto o = order(R"({"asking":[{"bot":"claude","keys":["a","b","c"]},
                                 {"bot":"codex","count":"two","keys":["d","e","f"],"chatId":7},
                                 {"count":2},
                                 {"bot":"hermes","count":1,"chatId":"c1","line":"asks"}],
                      "rest":["x",3],"outside":{"count":2,"key":"k"}})");
    ASSERT_EQ(o.asking.size(), 3u);
    EXPECT_EQ(o.asking[0].count, 3);
    EXPECT_EQ(o.asking[1].count, 3);
    EXPECT_FALSE(o.asking[1].chatId);
    EXPECT_EQ(o.asking[2], (BotAsk{"hermes", 1, "c1", "asks", {}}));
    EXPECT_TRUE(o.rest.empty());  // not a list of texts
    EXPECT_EQ(o.outside, (OutsideAsks{2, "k", {}}));
    EXPECT_EQ(o.total, 9);

    // Outside asks are strict: a bad key drops them whole; a sent total stands.
    auto strict = order(R"({"asking":[{"bot":"claude","count":4}],"outside":{"count":1,"key":5},"total":9})");
    EXPECT_EQ(strict.outside, (OutsideAsks{}));
    EXPECT_EQ(strict.total, 9);
    EXPECT_EQ(strict.without("zz").total, 4);
}

TEST(BotOrderTest, WithoutAKey) {
    // The count of 5 exceeds the one key listed. Once that key goes no keys are left, so the bot
    // moves to the end of the rest and its whole count leaves the total.
    auto one = BotOrder::make({BotAsk{"claude", 5, {}, {}, {"k1"}}}, {"codex"}, OutsideAsks{});
    EXPECT_EQ(one.total, 5);
    auto after = one.without("k1");
    EXPECT_TRUE(after.asking.empty());
    EXPECT_EQ(after.rest, (std::vector<std::string>{"codex", "claude"}));
    EXPECT_EQ(after.total, 0);
    EXPECT_EQ(one.total, 5);  // the old order stays

    // Both copies of k1 go, and the count is taken from what remains: 9 becomes 1, not 8.
    auto repeated = BotOrder::make({BotAsk{"hermes", 9, "c", "l", {"k1", "k1", "k2"}}}, {}, OutsideAsks{});
    EXPECT_EQ(repeated.without("k1").asking, (std::vector<BotAsk>{BotAsk{"hermes", 1, "c", "l", {"k2"}}}));

    // The count is already 0 and must not fall to -1; the key and words are cleared with it.
    auto outside = BotOrder::make({}, {}, OutsideAsks{0, "o", "words"});
    EXPECT_EQ(outside.without("o").outside, (OutsideAsks{0, {}, {}}));
    auto two = BotOrder::make({}, {}, OutsideAsks{2, "o", "words"});
    EXPECT_EQ(two.without("o").outside.count, 1);
    EXPECT_EQ(two.without("other").outside, (OutsideAsks{2, "o", "words"}));
}

// Counts come from the hub: their total stops at the ends of the range, and dealing with an outside ask
// whose count is the smallest value leaves none.
TEST(BotOrderTest, CountsAtTheEdgesSaturate) {
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    constexpr auto least = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* text;
        std::int64_t total;
    };
    // Two counts of 9 * 10^18 pass the largest value, near 9.22 * 10^18, and stop there instead of
    // wrapping round. The last case stays in range and cancels out to 0.
    const Case cases[] = {
        {R"({"asking":[{"bot":"a","count":9000000000000000000},{"bot":"b","count":9000000000000000000}]})", most},
        {R"({"asking":[{"bot":"a","count":9223372036854775807}],"outside":{"count":1}})", most},
        {R"({"asking":[{"bot":"a","count":-9223372036854775808}],"outside":{"count":-1}})", least},
        {R"({"asking":[{"bot":"a","count":-9000000000000000000},{"bot":"b","count":9000000000000000000}]})", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(order(c.text).total, c.total) << c.text;

    // Taking one from the smallest value would overflow, so this pins that the outside count ends
    // at 0 and the total is then the other bot's count.
    auto smallest = BotOrder::make({BotAsk{"a", most, {}, {}, {"k"}}}, {}, OutsideAsks{least, "o", {}});
    EXPECT_EQ(smallest.without("o").outside, (OutsideAsks{0, {}, {}}));
    EXPECT_EQ(smallest.without("o").total, most);
}

TEST(BotOrderTest, SplitAndAsk) {
    // Claude asks twice, with different chats, to show how repeats are treated.
    auto o = BotOrder::make({BotAsk{"claude", 1, "first", {}, {}}, BotAsk{"hermes", 1, {}, {}, {}},
                             BotAsk{"claude", 2, "second", {}, {}}},
                            {}, OutsideAsks{});
    // The asking side follows the order of the asks and keeps repeats. Hermes asks too but isn't
    // among the bots passed in, so it appears on neither side.
    auto [asking, rest] = o.split({BotID::codex(), BotID::claude()});
    EXPECT_EQ(asking, (std::vector<BotID>{BotID::claude(), BotID::claude()}));
    EXPECT_EQ(rest, (std::vector<BotID>{BotID::codex()}));
    ASSERT_TRUE(o.ask(BotID::claude()));
    // Of several asks by one bot, the first is returned.
    EXPECT_EQ(o.ask(BotID::claude())->chatId, "first");
    EXPECT_FALSE(o.ask(BotID::codex()));
}

}  // namespace
}  // namespace velto::kit
