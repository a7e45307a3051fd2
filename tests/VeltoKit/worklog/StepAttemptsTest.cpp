/*
 * Checks how a tool's printed output becomes a list of attempted routes, how that list is summed
 * up in a line, and how finished approval checks become answers and chips. Small builders make the
 * expected attempts and the approval steps. The approval test changes the locale of the whole
 * process for a while, so it has to put it back before it ends.
 */
#include "VeltoKit/worklog/StepAttempts.h"

#include <clocale>

#include <gtest/gtest.h>

#include "tests/VeltoKit/worklog/WorklogTesting.h"

using namespace velto::kit;
using V = AttemptVerdict;

namespace {

Attempt at(std::string route, V v, std::optional<std::string> reason = {}, std::optional<int64_t> ms = {}) {
    return Attempt{std::move(route), v, std::move(reason), ms};
}

TEST(StepAttempts, ReadFromOutput) {
    // Twenty routes, r0 to r19, are more than the list keeps.
    std::string twenty = R"({"attempts":[)";
    for (int i = 0; i < 20; ++i) twenty += std::string(i ? "," : "") + R"({"route":"r)" + std::to_string(i) + R"(","status":"ok"})";
    twenty += "]}";
    const struct {
        const char* name;
        std::string output;
        // Unset means that no attempt was found; a list that is there but empty counts the same.
        std::optional<std::vector<Attempt>> attempts;
    } cases[] = {
        {"empty", "", std::nullopt},
        {"white space", " \n\t ", std::nullopt},
        {"object with an empty list", "{\"attempts\":[]}", std::nullopt},
        {"object list wins over lines", "{\"attempts\":[{\"name\":\" n \",\"result\":\"failed\",\"why\":\"w\",\"ms\":1234.5}]}",
         std::vector{at("n", V::blocked, "w", 1235)}},
        {"text that is no object reads lines", "{\"x\":1}\ntried: a: ok", std::vector{at("a", V::worked)}},
        {"attempts line", "text\n  ATTEMPTS: [{\"route\":\"a\",\"verdict\":\"ok\"}]", std::vector{at("a", V::worked)}},
        {"elements that give nothing", "attempts: [{\"route\":\"  \"},{\"verdict\":\"ok\"},3,{\"route\":\"b\",\"ms\":\"120\",\"detail\":\"d\"}]",
         std::vector{at("b", V::empty, "d")}},
        {"tried line", "Tried: cache: skipped | api: blocked (rate limit, 350ms) | disk: worked",
         std::vector{at("cache", V::skipped), at("api", V::blocked, "rate limit", 350), at("disk", V::worked)}},
        {"failing tried line passes on", "tried: nothing here\nattempts: [{\"route\":\"late\",\"verdict\":\"done\"}]",
         std::vector{at("late", V::worked)}},
        {"huge time", "attempts: [{\"route\":\"a\",\"ms\":1e300}]", std::vector{at("a", V::empty)}},
        {"unreadable numbers", "{\"attempts\":[{\"route\":\"a\",\"ms\":123456789012345678901234567890}]}\ntried: b: ok (123456789012345678901234567890ms)",
         std::vector{at("b", V::worked)}},
    };
    // An object holding attempts is taken first; otherwise lines are read in turn, and one that
    // yields nothing passes on to the next. Other key names are understood, so name, result and
    // why fill route, verdict and reason. A missing verdict reads as empty, and a blank route
    // drops its element. Times are rounded, 1234.5 to 1235, while a time given as a string or too
    // big for 64 bits is left out without losing the attempt.
    for (const auto& c : cases) EXPECT_EQ(Steps::attemptsOf(c.output), c.attempts) << c.name;

    const auto many = Steps::attemptsOf(twenty);
    ASSERT_TRUE(many);
    EXPECT_EQ(many->size(), 12u);
    // The first 12 are kept, so the last is r11.
    EXPECT_EQ(many->back().route, "r11");

    const auto longRoute = Steps::attemptsOf("attempts: [{\"route\":\"" + std::string(70, 'x') + "\"}]");
    ASSERT_TRUE(longRoute);
    // A long route is cut to 60 characters in all: 59 of its own and the ellipsis.
    EXPECT_EQ(longRoute->at(0).route, std::string(59, 'x') + "…");
}

TEST(StepAttempts, SummaryLine) {
    const struct {
        std::vector<Attempt> attempts;
        const char* line;
    } cases[] = {
        {{at("a", V::worked)}, "1 route tried, it worked"},
        {{at("a", V::blocked), at("b", V::empty), at("c", V::worked)}, "3 routes tried, 3rd worked"},
        {{at("a", V::skipped)}, "0 routes tried, none worked"},
        {{at("a", V::blocked)}, "1 route tried, none worked"},
        {{at("a", V::untried), at("b", V::blocked), at("c", V::worked), at("d", V::worked)}, "3 routes tried, 2nd worked"},
    };
    // Skipped and untried routes don't count, and the place is counted among the tried ones: after
    // an untried a and a blocked b, c is the 2nd of 3. When two worked, the first is named.
    for (const auto& c : cases) EXPECT_EQ(Steps::attemptsLine(c.attempts), c.line);
}

// Without an id the arguments still hold another key, so the step tests a missing approval id and
// not missing arguments.
ToolStep check(const char* id, std::optional<AcpToolCard::Value> approvalId, const char* text, bool done = true) {
    ToolStep s{.id = id, .icon = "approval", .running = "r", .finished = "f"};
    s.veltoDoor = "approval_check";
    s.isDone = done;
    s.card = AcpToolCard{};
    s.card->args.emplace();
    if (approvalId) (*s.card->args)["approval_id"] = *approvalId;
    else (*s.card->args)["other"] = AcpToolCard::Value{std::string("x")};
    s.contents = {AcpToolContent::text(text)};
    return s;
}

TEST(StepApprovals, AnswersOfFinishedChecks) {
    using Value = AcpToolCard::Value;
    const char* old = std::setlocale(LC_ALL, nullptr);
    // A copy is needed, because the string returned by setlocale may be overwritten by the next
    // call.
    const std::string saved = old ? old : "C";
    // German writes decimals with a comma, so this shows that the number 1234.0 still becomes the
    // key "1234".
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/install-deps makes this locale";
    const std::vector<ToolStep> steps = {
        check("1", Value{std::string("A")}, "You SAID NO"),
        check("2", Value{std::string("A")}, "they said yes, then said no"),
        check("3", Value{1234.0}, "Said no."),
        check("4", Value{true}, "said yes"),
        check("5", Value{std::string("B")}, "said yes", false),
        check("6", std::nullopt, "said yes"),
        check("7", Value{Value::Array{}}, "said yes"),
        check("8", Value{std::string("C")}, "maybe"),
    };
    // Case doesn't matter in the text. For A, the second check's yes stands over the first one's
    // no, though its text also says no. A true id becomes "On". The unfinished check, the missing
    // id, the list as an id and the "maybe" add nothing.
    const auto answers = Steps::approvalAnswers(steps);
    // Restored ahead of the comparisons, so nothing after this point runs under the German locale.
    std::setlocale(LC_ALL, saved.c_str());
    const std::map<std::string, VeltoCard::Chip> expected = {
        {"A", {"You said yes", CardTone::ok}}, {"1234", {"You said no", CardTone::bad}}, {"On", {"You said yes", CardTone::ok}}};
    EXPECT_EQ(answers, expected);

    StepContext context;
    context.waiting = {"1234", "W"};
    // 1234 is both answered and waiting, and the answer wins.
    EXPECT_EQ(Steps::approvalChip(std::string("1234"), answers, context), (VeltoCard::Chip{"You said no", CardTone::bad}));
    EXPECT_EQ(Steps::approvalChip(std::string("W"), answers, context), (VeltoCard::Chip{"Waiting for you", CardTone::warn}));
    EXPECT_EQ(Steps::approvalChip(std::string("Z"), answers, context), std::nullopt);
    EXPECT_EQ(Steps::approvalChip(std::nullopt, answers, context), std::nullopt);
}

}  // namespace
