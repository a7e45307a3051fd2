#include <gtest/gtest.h>

#include "VeltoKit/feeds/FeedArticle.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

std::vector<ReplyBlock> blocksOf(std::string_view text) {
    MarkdownReader r(text);
    auto out = r.finished().toVector();
    for (auto& b : r.unfinished()) out.push_back(b);
    return out;
}

TEST(FeedArticle, TitleFromAHeadingOrAnUnderlinedFirstLine) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> title;
        std::string bodyFrom;  // the body is what a reader makes of this
    };
    const std::vector<Case> cases{
        {"heading", "# Weekly report\nAll went well.\n", "Weekly report", "All went well.\n"},
        {"equals", "Weekly report\n=====\nAll went well.\n", "Weekly report", "All went well.\n"},
        {"hyphens", "Weekly report\n---\nAll went well.", "Weekly report", "All went well."},
        {"blank lines first", "\n \t\nWeekly report\n   ---\nAll went well.", "Weekly report", "All went well."},
        {"crlf", "Weekly report \r\n===\r\nAll went well.", "Weekly report ", "All went well."},
        {"underline at the end", "Weekly report\n--- \t", "Weekly report", ""},
        {"four spaces", "\n\nWeekly report\n    ---\nAll went well.", std::nullopt, "\n\nWeekly report\n    ---\nAll went well."},
        {"second line", "Weekly\nreport\n---\nAll went well.", std::nullopt, "Weekly\nreport\n---\nAll went well."},
        {"mixed underline", "Weekly report\n=-=\nAll.", std::nullopt, "Weekly report\n=-=\nAll."},
        {"code first", "```\nx\n```\nWeekly report\n===\n", std::nullopt, "```\nx\n```\nWeekly report\n===\n"},
        {"list first", "- one\n\nWeekly report\n===\n", std::nullopt, "- one\n\nWeekly report\n===\n"},
        {"quote first", "> said\n\nWeekly report\n===\n", std::nullopt, "> said\n\nWeekly report\n===\n"},
        {"plain paragraph", "Just words.\nMore words.", std::nullopt, "Just words.\nMore words."},
        {"empty", "", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const int64_t before = ReplyBlocks::newSource();
        FeedArticle a(c.text, true);
        EXPECT_EQ(a.title, c.title) << c.name;
        EXPECT_TRUE(a.body.frozen.sameBlocks(blocksOf(c.bodyFrom))) << c.name;
        EXPECT_TRUE(a.body.live.empty()) << c.name;
        EXPECT_GT(a.body.source, before) << c.name;
        EXPECT_TRUE(a.cut) << c.name;
    }
    EXPECT_FALSE(FeedArticle("# T\nx", false).cut);
}

TEST(FeedArticle, LongAndCraftedTextsEndWithoutATitleOrWithOne) {
    std::string line(1 << 20, 'x');
    EXPECT_EQ(FeedArticle(line + "\n===\nrest", false).title, line);
    std::string spaces;
    for (int i = 0; i < 20000; ++i) spaces += "  \t \n";
    FeedArticle blank(spaces + "words without an underline", false);
    EXPECT_FALSE(blank.title);
}

FeedRunCard card(std::optional<std::string> chat, std::optional<std::string> message,
                 std::optional<std::string> runChat, std::optional<std::string> runMessage) {
    FeedRunCard c;
    c.key = "k";
    c.bot = "claude";
    c.chatId = std::move(chat);
    c.messageId = std::move(message);
    c.run.id = "r";
    c.run.chatId = std::move(runChat);
    c.run.messageId = std::move(runMessage);
    return c;
}

TEST(FeedArticleSource, ReplyAndDeliveryTryTheirIdsInOrder) {
    using S = FeedArticleSource;
    auto result = [](std::optional<std::string> chat, std::optional<std::string> message) {
        return RoutineRunResult{"run", "rid", "Digest", "out", false, std::move(chat), std::move(message)};
    };
    struct Case {
        const char* name;
        FeedRunCard card;
        std::optional<RoutineRunResult> result;
        std::optional<S> reply, delivery;
    };
    const std::vector<Case> cases{
        {"all", card("fc", "fm", "rc", "rm"), result("xc", "xm"), S{"xc", "xm"}, S{"fc", "fm"}},
        {"result without a message", card("fc", "fm", "rc", "rm"), result("xc", std::nullopt), S{"rc", "rm"}, S{"fc", "fm"}},
        {"no result", card(std::nullopt, "fm", "rc", ""), std::nullopt, std::nullopt, std::nullopt},
        {"only the feed card's", card("fc", "fm", std::nullopt, "rm"), result("", "xm"), S{"fc", "fm"}, S{"fc", "fm"}},
        {"no feed card ids", card(std::nullopt, std::nullopt, "rc", "rm"), result("xc", "xm"), S{"xc", "xm"}, S{"xc", "xm"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S::reply(c.card, c.result), c.reply) << c.name;
        EXPECT_EQ(S::delivery(c.card, c.result), c.delivery) << c.name;
    }
    EXPECT_EQ(S::of("c", ""), std::nullopt);
    EXPECT_EQ(S::of(std::nullopt, "m"), std::nullopt);
    EXPECT_EQ(S::of("c", "m"), (S{"c", "m"}));
}

TEST(RunCardReplies, ReadStrictlyAndWrittenInOrder) {
    using velto::test::mustRead;
    auto cards = mustRead<FeedRunCards>(R"({"cards":[{"key":"k","bot":"claude","chatId":"c","run":{"id":"r"}}],"reading":true})");
    ASSERT_EQ(cards.cards.size(), 1u);
    EXPECT_EQ(cards.cards[0].run.card.title, "Ran");
    EXPECT_EQ(cards.reading, true);
    EXPECT_EQ(mustRead<FeedRunCards>(velto::test::written(cards)), cards);
    EXPECT_TRUE(mustRead<FeedRunCards>(R"({"cards":[]})").cards.empty());
    for (const char* bad : {"{}", R"({"cards":[{"key":"k","bot":"b","chatId":4,"run":{"id":"r"}}]})",
                            R"({"cards":[{"key":"k","bot":"b","run":{"routine":"x"}}]})",
                            R"({"cards":[{"key":"k","bot":"b","run":{"id":"r"}},{"key":"k2","run":{"id":"r"}}]})",
                            R"({"cards":[],"reading":"yes"})"})
        EXPECT_FALSE(velto::test::read<FeedRunCards>(bad)) << bad;

    auto result = mustRead<RoutineRunResult>(R"({"runId":"r","routineId":"i","routine":"Digest","output":"# Hi","cut":false,"messageId":"m"})");
    EXPECT_EQ(velto::test::written(result), R"({"runId":"r","routineId":"i","routine":"Digest","output":"# Hi","cut":false,"messageId":"m"})");
    EXPECT_FALSE(velto::test::read<RoutineRunResult>(R"({"runId":"r","routineId":"i","routine":"D","output":"o"})"));
}

}  // namespace
}  // namespace velto::kit
