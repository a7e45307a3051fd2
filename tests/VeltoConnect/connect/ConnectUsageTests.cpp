// "usage.json" read leniently and the menu-bar percent.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "VeltoConnect/connect/ConnectUsage.h"
#include "tests/VeltoConnect/connect/UsageTesting.h"

namespace velto::connect {
namespace {

using usage_testing::at;
using usage_testing::now;
using usage_testing::readUsage;

TEST(UsageFile, ReadingDropsOrDefaultsBadPartsOnly) {
    auto f = readUsage(R"({"accounts":[
        {"bot":"claude","machine":4,"readAt":7,"problem":null,"name":["x"],"limits":[
            {"id":"five_hour","usedPercent":42},
            "text",
            {"id":"seven_day","usedPercent":"42"},
            {"usedPercent":3},
            {"id":"opus","label":5,"usedPercent":12.5,"resetsAt":false}]},
        {"machine":"Studio"},
        7,
        {"bot":"codex","limits":{"id":"five_hour"}},
        {"bot":"hermes","machine":"Air","readAt":"r","problem":"p","name":"Mine","extra":1}]})");
    // Five elements give three accounts: the one with no bot and the bare 7 are dropped, and those
    // after them move up.
    ASSERT_EQ(f.accounts.size(), 3u);
    // A machine of the wrong type becomes an empty text, while the optional members become empty
    // optionals; the account is kept in both cases.
    EXPECT_EQ(f.accounts[0].machine, "");
    EXPECT_EQ(f.accounts[0].readAt, std::nullopt);
    EXPECT_EQ(f.accounts[0].name, std::nullopt);
    // Two of five limits remain. The bare text, the percent written as a text and the entry with
    // no id are dropped. A missing or unusable label takes the id, which is why "opus" appears
    // twice.
    EXPECT_EQ(f.accounts[0].limits,
              (std::vector<UsageFile::Limit>{{"five_hour", "five_hour", 42, std::nullopt},
                                             {"opus", "opus", 12.5, std::nullopt}}));
    EXPECT_EQ(f.accounts[1].bot, "codex");
    EXPECT_TRUE(f.accounts[1].limits.empty());
    // The moment "r" is no date and reads as empty, while the other texts are kept and the unknown
    // key is ignored.
    EXPECT_EQ(f.accounts[2], (UsageFile::Account{"hermes", "Air", {}, std::nullopt, "p", "Mine"}));
}

TEST(UsageFile, OnlyATopLevelThatIsNotAnObjectFails) {
    struct Case {
        std::string bytes;
        bool reads;
        size_t accounts;
    };
    // Accounts that are null or of another type count as an empty list. The cut-off text fails
    // because it doesn't parse, even though its first account is complete.
    const Case cases[] = {
        {"{}", true, 0},
        {R"({"accounts":null})", true, 0},
        {R"({"accounts":"all"})", true, 0},
        {R"({"accounts":[{"bot":"claude"}]})", true, 1},
        {R"([{"bot":"claude"}])", false, 0},
        {"", false, 0},
        {R"({"accounts":[{"bot":"claude"})", false, 0},
        {std::string("\x1f\x8b\x08\0binary", 10), false, 0},
    };
    for (const Case& c : cases) {
        auto f = UsageFile::decode(c.bytes);
        EXPECT_EQ(f.ok(), c.reads) << c.bytes;
        // The count can be checked only when decoding succeeded; a failed result holds no file to
        // look into.
        if (f) {
            EXPECT_EQ(f->accounts.size(), c.accounts) << c.bytes;
        }
    }
}

TEST(MenuBarPercent, TheFullestRunningFiveHourWindowFromSeventy) {
    struct Case {
        const char* name;
        std::string limits;
        std::optional<std::string> percent;
    };
    // An empty reset leaves the key out. std::to_string writes fixed notation with six decimals,
    // so 1e308 becomes a long run of digits rather than an exponent.
    auto limit = [](double used, const std::string& resets = "", const char* id = "five_hour") {
        std::string s = std::string(R"({"id":")") + id + R"(","usedPercent":)" + std::to_string(used);
        if (!resets.empty()) s += R"(,"resetsAt":")" + resets + "\"";
        return s + "}";
    };
    // The threshold is applied before rounding: 69.99 gives nothing although it would round to 70,
    // while 99.5 shows as 100%. A reset text that is no date doesn't rule a limit out, so in
    // "largest" the 88 counts and beats 72, and the 99 is passed over because its window has
    // ended.
    const Case cases[] = {
        {"seventy", limit(70), "70%"},
        {"rounds", limit(99.5, at(60)), "100%"},
        {"justUnder", limit(69.99), std::nullopt},
        {"afterReset", limit(95, at(0)), std::nullopt},
        {"otherWindow", limit(95, "", "seven_day"), std::nullopt},
        {"largest", limit(72) + "," + limit(88, "bad time") + "," + limit(99, at(-1)), "88%"},
        // A share past what a limit can mean stays a short label.
        {"pastAnyMeaning", limit(1e308), "999%"},
    };
    for (const Case& c : cases) {
        auto file = readUsage(R"({"accounts":[{"bot":"claude","limits":[)" + c.limits + "]}]}");
        EXPECT_EQ(menuBarPercent(file, now), c.percent) << c.name;
    }
    // The account with a problem has the higher share, 95, yet it is skipped and the other
    // account's 75 is shown.
    auto withProblem =
        readUsage(R"({"accounts":[{"bot":"claude","problem":"x","limits":[)" + limit(95) + R"(]},)"
                  R"({"bot":"codex","limits":[)" + limit(75) + "]}]}");
    EXPECT_EQ(menuBarPercent(withProblem, now), "75%");
}

}  // namespace
}  // namespace velto::connect
