// Usage cards: their order, when the machine shows, readings of running and restarted windows, ages,
// and the one-line summary.

#include "VeltoKit/status/UsageCard.h"

#include <gtest/gtest.h>

#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "tests/VeltoKit/status/UsageTesting.h"

namespace velto::kit {
namespace {

using platform::Date;
using platform::Duration;

// One moment for every card, limit and reading below, so that ages and reset words come out the
// same on each run.
const Date now = test::usageNow;

std::string nameOf(const BotID& bot) { return "Name of " + bot.rawValue(); }

// Takes the whole path from reply text to cards. The zone and locale are fixed because weekday and
// month names in the reset words depend on both.
std::vector<UsageCard> cardsOf(const std::string& reply) {
    auto calendar = test::calendarIn("UTC");
    return usageCards(test::mustRead<PlanUsage>(reply), now, nameOf, *calendar, icu::Locale("en_US"));
}

// resetIn is in seconds from now: negative puts the reset in the past, and nullopt leaves the
// limit without a reset time.
UsageLimit limit(UsageWindow id, double percent, std::optional<double> resetIn) {
    std::optional<Date> resetsAt;
    if (resetIn) resetsAt = now + Duration(*resetIn);
    return UsageLimit{std::move(id), "Label", percent, resetsAt};
}

UsageReading reading(const UsageLimit& l) {
    auto calendar = test::calendarIn("UTC");
    return UsageReading::make(l, now, *calendar, icu::Locale("en_US"));
}

TEST(UsageCards, OrderByProviderThenNumbersThenMachine) {
    // Providers go in a set order, not by alphabet: aider sorts last. Numbers count only within a
    // provider, so codex z, which has a problem, follows codex y but still precedes both gemini
    // cards. The machine settles what is left, as with gemini a and b.
    auto cards = cardsOf(R"({"accounts":[
        {"bot":"gemini","machine":"b","limits":[{"id":"five_hour","usedPercent":1}]},
        {"bot":"codex","machine":"z","problem":"Signed out"},
        {"bot":"codex","machine":"y","limits":[{"id":"five_hour","usedPercent":1}]},
        {"bot":"aider","machine":"a"},
        {"bot":"claude","machine":"m","limits":[{"id":"seven_day","usedPercent":1}]},
        {"bot":"gemini","machine":"a","limits":[{"id":"five_hour","usedPercent":1}]},
        {"bot":"hermes","machine":"","limits":[{"id":"five_hour","usedPercent":1}]}]})");
    std::vector<std::string> ids;
    for (const auto& c : cards) ids.push_back(c.id);
    // An id is the bot, a space and the machine, so an empty machine leaves a trailing space.
    EXPECT_EQ(ids, (std::vector<std::string>{"hermes ", "claude m", "codex y", "codex z", "gemini a", "gemini b",
                                             "aider a"}));
    EXPECT_EQ(cards[1].name, "Name of claude");
    EXPECT_TRUE(cardsOf("{}").empty());
}

TEST(UsageCards, TheMachineShowsOnlyWhereAProviderRepeats) {
    auto cards = cardsOf(R"({"accounts":[
        {"bot":"claude","machine":"studio","limits":[{"id":"five_hour","usedPercent":1}]},
        {"bot":"claude","machine":"laptop","problem":"Signed out"},
        {"bot":"claude","machine":""},
        {"bot":"codex","machine":"studio","limits":[{"id":"five_hour","usedPercent":1}]}]})");
    ASSERT_EQ(cards.size(), 4u);
    // The studio card leads because it has numbers. The other two claude cards have none and fall
    // back to machine order, where the empty name comes before "laptop".
    EXPECT_EQ(cards[0].machine, "studio");
    EXPECT_EQ(cards[1].machine, std::nullopt);  // empty, though its provider repeats
    EXPECT_EQ(cards[2].machine, "laptop");
    EXPECT_EQ(cards[3].machine, std::nullopt);  // the only Codex account
}

TEST(UsageCards, ReadingsOfRunningAndRestartedWindows) {
    struct Case {
        UsageLimit limit;
        UsageReading expected;
    };
    // A reset at or before now empties the window whatever percent was read, so 95 becomes 0% and
    // fine. Otherwise the text is rounded while the fraction is not: 72.5 gives "73%" and 0.725.
    // The reset is told in hours and minutes below 24 hours, as a weekday from exactly 24 hours,
    // and as a date at seven days, where the weekday would be today's again.
    const Case cases[] = {
        {limit(UsageWindow::fiveHour(), 95, -1), {"Label", "0%", 0, UsageLevel::fine, "started again", true}},
        {limit(UsageWindow::fiveHour(), 95, 0), {"Label", "0%", 0, UsageLevel::fine, "started again", true}},
        {limit(UsageWindow::sevenDay(), 72.5, 23 * 3600 + 59 * 60),
         {"Label", "73%", 0.725, UsageLevel::high, "resets in 23h 59m", false}},
        {limit(UsageWindow::sevenDay(), 90, 24 * 3600), {"Label", "90%", 0.9, UsageLevel::nearlyOut, "resets Wed", false}},
        {limit(UsageWindow::sevenDay(), 10, 7 * 86400), {"Label", "10%", 0.1, UsageLevel::fine, "resets Mar 11", false}},
        {limit(UsageWindow::fiveHour(), 10, std::nullopt), {"Label", "10%", 0.1, UsageLevel::fine, std::nullopt, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(reading(c.limit), c.expected) << c.limit.usedPercent;
}

TEST(UsageCards, ProblemsHideReadingsAndOldNumbersSayTheirAge) {
    auto cards = cardsOf(R"({"accounts":[
        {"bot":"claude","machine":"a","problem":"Signed out","readAt":"2025-03-04T09:00:00Z",
         "limits":[{"id":"five_hour","usedPercent":95}]},
        {"bot":"codex","readAt":"2025-03-04T09:50:00Z","limits":[{"id":"weekly_opus","usedPercent":5}]},
        {"bot":"hermes","readAt":"2025-03-04T09:49:00Z",
         "limits":[{"id":"seven_day","usedPercent":5},{"id":"five_hour","usedPercent":5}]}]})");
    // Stops the test here on a wrong count, since the lines below index the cards.
    ASSERT_EQ(cards.size(), 3u);
    const UsageCard& hermes = cards[0];
    // The windows are matched by id, not by position: this account lists its weekly limit first.
    EXPECT_TRUE(hermes.fiveHour && hermes.weekly);
    // Now is 10:00, so a read at 09:49 is 11 minutes old and gets an age, while the one at 09:50
    // is exactly 10 minutes old and does not.
    EXPECT_EQ(hermes.age, "Read 11 minutes ago");
    const UsageCard& claude = cards[1];
    // The account does carry a limit at 95 percent, but its problem takes precedence and the
    // reading is withheld. The age is still told.
    EXPECT_FALSE(claude.hasNumbers());
    EXPECT_EQ(claude.words(), "Signed out");
    EXPECT_EQ(claude.age, "Read 1 hour ago");
    const UsageCard& codex = cards[2];
    EXPECT_FALSE(codex.hasNumbers());  // only a window that isn't shown
    EXPECT_EQ(codex.age, std::nullopt);  // 10 minutes is not old
    EXPECT_EQ(codex.words(), "No limits read yet.");
}

TEST(UsageCards, WorstLevelAndSummary) {
    // Builds a card by hand with only what the summary looks at: levels, name and problem. The
    // percent text and fraction are left blank.
    auto card = [](std::optional<UsageLevel> five, std::optional<UsageLevel> week, std::string name,
                   std::optional<std::string> problem = std::nullopt) {
        UsageCard c;
        c.name = std::move(name);
        c.problem = std::move(problem);
        if (five) c.fiveHour = UsageReading{"5h", "", 0, *five, std::nullopt, false};
        if (week) c.weekly = UsageReading{"Week", "", 0, *week, std::nullopt, false};
        return c;
    };
    using L = UsageLevel;
    EXPECT_EQ(card(L::high, L::nearlyOut, "A").worst(), L::nearlyOut);
    EXPECT_EQ(card(std::nullopt, L::high, "A").worst(), L::high);
    // With no reading at all the worst level is fine, so this level alone can't tell a healthy
    // card from an unread one; hasNumbers() does that.
    EXPECT_EQ(card(std::nullopt, std::nullopt, "A").worst(), L::fine);

    struct Case {
        std::vector<UsageCard> cards;
        std::optional<std::string> summary;
    };
    // The summary names the first card at the worst level found. In the third case A is only high,
    // while B and C are both nearly out, so B is named though its trouble is in the weekly window.
    // Cards without readings are passed over as long as another card has some; if none has, the
    // summary says so, and with no cards there is no summary.
    const Case cases[] = {
        {{}, std::nullopt},
        {{card(std::nullopt, std::nullopt, "A", "Signed out"), card(std::nullopt, std::nullopt, "B")},
         "Couldn't read any limits"},
        {{card(L::high, L::fine, "A"), card(L::fine, L::nearlyOut, "B"), card(L::nearlyOut, L::fine, "C")},
         "B is nearly out"},
        {{card(L::fine, L::fine, "A"), card(L::fine, L::high, "B"), card(L::high, std::nullopt, "C")},
         "B is getting close"},
        {{card(L::fine, std::nullopt, "A"), card(std::nullopt, std::nullopt, "B", "Signed out")}, "Plenty left"},
    };
    for (const auto& c : cases) EXPECT_EQ(usageSummary(c.cards), c.summary);
}

// The window reset one second before now, so its 95 percent belongs to the window that ended. Were
// the summary to use the raw percent, it would warn about a limit that has just been renewed.
TEST(UsageCards, ARestartedWindowDoesNotCountForTheSummary) {
    auto cards = cardsOf(R"({"accounts":[{"bot":"claude","limits":[
        {"id":"five_hour","usedPercent":95,"resetsAt":"2025-03-04T09:59:59Z"}]}]})");
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].fiveHour->resetText, "started again");
    EXPECT_EQ(usageSummary(cards), "Plenty left");
}

}  // namespace
}  // namespace velto::kit
