/*
 * Covers how plan usage is read from JSON and what is then worked out from it: the level, fraction
 * and text of a limit, reset and age against a given time, and which account or window stands for
 * a provider. The first test parses JSON; the later ones build their records directly, the last
 * two through one helper.
 */
#include "VeltoKit/status/PlanUsage.h"

#include <gtest/gtest.h>

#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using platform::Date;
using platform::Duration;
using test::mustRead;

const Date t0 = Date::fromUnix(1772359200);

TEST(PlanUsage, ReadsLenientlyDroppingOnlyUnreadableAccountsAndLimits) {
    // The first account keeps two of its four limits: seven_day has no usedPercent and the last
    // has no id. The account without a bot goes. Other wrong types cost less: machine 7 reads as
    // empty text, and limits given as text reads as an empty list.
    auto usage = mustRead<PlanUsage>(R"({"accounts":[
        {"bot":"claude","machine":7,"readAt":"2026-03-01T10:00:00Z","limits":[
            {"id":"five_hour","usedPercent":12},
            {"id":"weekly_opus","label":"Opus week","usedPercent":40.5,"resetsAt":"soon"},
            {"id":"seven_day","label":"Week"},
            {"usedPercent":3}]},
        {"machine":"m1"},
        {"bot":"newbot","name":"Team","problem":"Signed out","limits":"none"}]})");
    ASSERT_EQ(usage.accounts.size(), 2u);
    const auto& claude = usage.accounts[0];
    EXPECT_EQ(claude.bot, BotID::claude());
    EXPECT_EQ(claude.machine, "");
    // Bot and machine are joined with a space, which stays when the machine is empty.
    EXPECT_EQ(claude.id(), "claude ");
    EXPECT_EQ(claude.readAt, t0);
    ASSERT_EQ(claude.limits.size(), 2u);
    // Without a label of its own the limit takes its id as one.
    EXPECT_EQ(claude.limits[0], (UsageLimit{UsageWindow::fiveHour(), "five_hour", 12, std::nullopt}));
    EXPECT_EQ(claude.limits[1].id.kind(), UsageWindow::Case::unknown);
    EXPECT_EQ(claude.limits[1].id.rawValue(), "weekly_opus");
    EXPECT_EQ(claude.limits[1].label, "Opus week");
    EXPECT_FALSE(claude.limits[1].resetsAt);
    const auto& other = usage.accounts[1];
    EXPECT_EQ(other.bot.rawValue(), "newbot");
    EXPECT_EQ(other.name, "Team");
    EXPECT_TRUE(other.limits.empty());
    EXPECT_FALSE(other.hasNumbers());

    EXPECT_TRUE(mustRead<PlanUsage>("{}").accounts.empty());
    EXPECT_TRUE(mustRead<PlanUsage>(R"({"accounts":null})").accounts.empty());
    EXPECT_FALSE(test::read<PlanUsage>("[]"));
}

TEST(PlanUsage, LimitWords) {
    struct Case {
        double percent;
        UsageLevel level;
        double fraction;
        // Left empty where the exact text isn't compared.
        std::string text;
    };
    // The level uses the unrounded percent, high from 70 and nearlyOut from 90, so 69.9 is fine
    // yet reads 70%. Halves round up, 42.5 to 43%. The fraction is held between 0 and 1 while the
    // text isn't: 150 gives 1 and 150%. A small negative such as -0.4 must read 0%, without a
    // minus sign.
    std::vector<Case> cases{
        {0.5, UsageLevel::fine, 0.005, "1%"},   {42.4, UsageLevel::fine, 0.424, "42%"},
        {42.5, UsageLevel::fine, 0.425, "43%"}, {69.9, UsageLevel::fine, 0.699, "70%"},
        {70, UsageLevel::high, 0.7, "70%"},     {89.9, UsageLevel::high, 0.899, "90%"},
        {90, UsageLevel::nearlyOut, 0.9, "90%"}, {99.5, UsageLevel::nearlyOut, 0.995, "100%"},
        {150, UsageLevel::nearlyOut, 1, "150%"}, {-5, UsageLevel::fine, 0, "-5%"},
        {-0.4, UsageLevel::fine, 0, "0%"},      {1e300, UsageLevel::nearlyOut, 1, ""},
    };
    for (const auto& c : cases) {
        UsageLimit l{UsageWindow::fiveHour(), "", c.percent, std::nullopt};
        EXPECT_EQ(l.level(), c.level) << c.percent;
        EXPECT_DOUBLE_EQ(l.fraction(), c.fraction) << c.percent;
        if (!c.text.empty()) {
            EXPECT_EQ(l.percentText(), c.text) << c.percent;
        }
    }
    // Too big for a whole number: still some text, never a stop.
    UsageLimit huge{UsageWindow::fiveHour(), "", 1e300, std::nullopt};
    EXPECT_FALSE(huge.percentText().empty());
}

TEST(PlanUsage, ResetAndAge) {
    UsageLimit l{UsageWindow::sevenDay(), "Week", 10, t0};
    // The reset moment itself counts as reset.
    EXPECT_TRUE(l.hasReset(t0));
    EXPECT_FALSE(l.hasReset(t0 - Duration(1)));
    EXPECT_FALSE(UsageLimit{}.hasReset(t0));
    UsageAccount a;
    a.readAt = t0;
    // Exactly 600 seconds isn't old yet; half a second more is. Without readAt an account isn't
    // called old.
    EXPECT_FALSE(a.isOld(t0 + Duration(600)));
    EXPECT_TRUE(a.isOld(t0 + Duration(600.5)));
    EXPECT_FALSE(UsageAccount{}.isOld(t0));
    EXPECT_EQ(UsageWindow::fromRaw("seven_day"), UsageWindow::sevenDay());
    EXPECT_EQ(UsageWindow::fromRaw("x"), UsageWindow::fromRaw("x"));
    EXPECT_FALSE(UsageWindow::fromRaw("x") == UsageWindow::fromRaw("y"));
}

UsageAccount account(BotID bot, std::optional<Date> readAt, std::optional<double> fiveHour,
                     std::optional<Date> resetsAt = std::nullopt, std::optional<std::string> problem = std::nullopt) {
    UsageAccount a;
    a.bot = std::move(bot);
    a.readAt = readAt;
    a.problem = std::move(problem);
    // The weekly limit goes in first, so code that took the five-hour figure by position would get
    // 5 instead.
    a.limits.push_back({UsageWindow::sevenDay(), "Week", 5, std::nullopt});
    if (fiveHour) a.limits.push_back({UsageWindow::fiveHour(), "5h", *fiveHour, resetsAt});
    return a;
}

TEST(PlanUsage, AccountOfAProvider) {
    // The first claude account is passed over for its problem and the next is 300 seconds older,
    // leaving two at t0. The result points into usage.accounts, so it is valid no longer than that
    // vector's storage.
    PlanUsage usage{{account(BotID::codex(), t0, 10), account(BotID::claude(), t0, 20, std::nullopt, "Signed out"),
                     account(BotID::claude(), t0 - Duration(300), 30), account(BotID::claude(), t0, 40),
                     account(BotID::claude(), t0, 50)}};
    EXPECT_EQ(usage.account(BotID::claude()), &usage.accounts[3]);  // the newest; a tie keeps the earlier
    // With a problem on both accounts the first is returned, not null.
    PlanUsage problems{{account(BotID::claude(), t0, 20, std::nullopt, "A"), account(BotID::claude(), t0, 20, std::nullopt, "B")}};
    EXPECT_EQ(problems.account(BotID::claude()), &problems.accounts[0]);
    EXPECT_EQ(usage.account(BotID::hermes()), nullptr);
    // A dated account beats an undated one listed before it.
    PlanUsage undated{{account(BotID::codex(), std::nullopt, 1), account(BotID::codex(), t0, 2)}};
    EXPECT_EQ(undated.account(BotID::codex()), &undated.accounts[1]);
    EXPECT_EQ(usage.account(BotID::unknown("claude ")), nullptr);
}

TEST(PlanUsage, HighestFiveHourSkipsResetWindowsAndProblemAccounts) {
    // At t0 the 95 has just reset, and the 99 belongs to an account with a problem. The 60 resets
    // a second later, so it still counts and beats 40. The last account has no five-hour limit.
    PlanUsage usage{{account(BotID::claude(), t0, 95, t0), account(BotID::codex(), t0, 99, std::nullopt, "Signed out"),
                     account(BotID::hermes(), t0, 60, t0 + Duration(1)), account(BotID::claude(), t0, 40),
                     account(BotID::codex(), t0, std::nullopt)}};
    EXPECT_EQ(usage.highestFiveHour(t0), 60);
    PlanUsage none{{account(BotID::claude(), t0, 95, t0), account(BotID::codex(), t0, std::nullopt)}};
    EXPECT_EQ(none.highestFiveHour(t0), std::nullopt);
}

}  // namespace
}  // namespace velto::kit
