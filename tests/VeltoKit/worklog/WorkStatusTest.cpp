/*
 * Checks how a work log is condensed into short text. The tests build items by hand and compare
 * the plan step and current activity that status() finds, the status line in its written and
 * spoken forms, the elapsed time, the summary of tool steps, the line for a question and the line
 * diff. Most of this runs from tables in loops, with the case's name or input streamed so that a
 * failure points to its row.
 */
#include "VeltoKit/worklog/WorkStatus.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace velto::kit;

namespace {

// The id also goes into the running text, so an expected "Running b" shows which step was picked.
// Steps left with the default finished text all read alike, which the summaries below count
// together.
ToolStep step(const char* id, bool done, const char* finished = "Ran a command") {
    ToolStep s{.id = id, .icon = "run", .running = std::string("Running ") + id, .finished = finished};
    s.isDone = done;
    return s;
}

// Entries are numbered from 1 like the steps in the status, so step 2 has to come with "entry 2".
WorkItem plan(std::vector<const char*> statuses) {
    WorkItem::Plan p{0, {}};
    for (std::size_t i = 0; i < statuses.size(); ++i) p.entries.push_back({"entry " + std::to_string(i + 1), statuses[i]});
    return WorkItem{p};
}

// The step is the entry in progress, or the first pending one, or the last one when all are
// completed; a plan without entries gives none. The activity depends on the last item: with a
// notice after it, a step still running in item 0 no longer counts. When nothing is going on, the
// thinking id takes the number of items, so two items give "thinking-2", while a thinking item at
// the end keeps its own position.
TEST(WorkStatus, PlanStepAndActivity) {
    const struct {
        const char* name;
        std::vector<WorkItem> items;
        std::optional<WorkStatus::Step> step;
        WorkActivity now;
    } cases[] = {
        {"empty", {}, std::nullopt, {"thinking-0", "thinking", "Thinking"}},
        {"in progress", {plan({"completed", "in_progress", "pending"})}, WorkStatus::Step{2, 3, "entry 2"}, {"thinking-1", "thinking", "Thinking"}},
        {"pending", {plan({"completed", "pending", "pending"})}, WorkStatus::Step{2, 3, "entry 2"}, {"thinking-1", "thinking", "Thinking"}},
        {"all done", {plan({"completed", "completed", "completed"})}, WorkStatus::Step{3, 3, "entry 3"}, {"thinking-1", "thinking", "Thinking"}},
        {"no entries", {plan({})}, std::nullopt, {"thinking-1", "thinking", "Thinking"}},
        {"note", {WorkItem{WorkItem::Note{0, "x"}}}, std::nullopt, {"note-0", "writing", "Writing"}},
        {"thinking", {WorkItem{WorkItem::Note{0, "x"}}, WorkItem{WorkItem::Thinking{1, "y"}}}, std::nullopt, {"thinking-1", "thinking", "Thinking"}},
        {"running step", {WorkItem{WorkItem::Tools{0, {step("a", true), step("b", false), step("c", true)}}}}, std::nullopt, {"tool-b", "run", "Running b"}},
        {"steps done", {WorkItem{WorkItem::Tools{0, {step("a", true), step("c", true)}}}}, std::nullopt, {"thinking-1", "thinking", "Thinking"}},
        {"earlier running step", {WorkItem{WorkItem::Tools{0, {step("a", false)}}}, WorkItem{WorkItem::Notice{1, "n", {}, "info"}}}, std::nullopt, {"thinking-2", "thinking", "Thinking"}},
        {"waiting question", {WorkItem{WorkItem::Ask{0, "R", "Q?", {}, AskAnswer::waiting()}}}, std::nullopt, {"ask-R", "asking", "Asking"}},
        {"answered question", {WorkItem{WorkItem::Ask{0, "R", "Q?", {}, AskAnswer::answeredWith("Yes")}}}, std::nullopt, {"thinking-1", "thinking", "Thinking"}},
    };
    for (const auto& c : cases) {
        WorkLog log;
        log.items = c.items;
        EXPECT_EQ(log.status().step, c.step) << c.name;
        EXPECT_EQ(log.status().now, c.now) << c.name;
    }
}

TEST(WorkStatus, LineAndSpokenWords) {
    WorkStatus s{WorkStatus::Step{2, 5, "Write tests"}, 3, {"note-0", "writing", "Writing"}};
    // The written line leaves out the entry's title and the current activity; only the spoken form
    // has them.
    EXPECT_EQ(s.line(75), "Working 1m 15s · Step 2 of 5 · 3 files changed");
    EXPECT_EQ(s.spoken(75), "Working for 1m 15s, step 2 of 5: Write tests, 3 files changed, Writing");
    // One file takes the singular, and further down a count of zero drops the part altogether, as
    // a missing step does.
    s.filesChanged = 1;
    EXPECT_EQ(s.line(75), "Working 1m 15s · Step 2 of 5 · 1 file changed");
    s.step.reset();
    s.filesChanged = 0;
    EXPECT_EQ(s.line(75), "Working 1m 15s");

    // Fractions are cut, not rounded, and from one hour on the seconds are left out: 3725 is 3600
    // + 120 + 5, so "1h 2m". Negative and NaN inputs count as zero. Huge and infinite ones stop at
    // the largest signed 64-bit number of seconds, 9223372036854775807, which is 2562047788015215
    // hours and 30 minutes.
    const struct {
        double seconds;
        const char* words;
    } times[] = {{-3, "0s"},          {59.9, "59s"},       {60, "1m 0s"},       {3599, "59m 59s"}, {7230, "2h 0m"},
                 {3725, "1h 2m"},     {std::nan(""), "0s"}, {1e300, "2562047788015215h 30m"},
                 {std::numeric_limits<double>::infinity(), "2562047788015215h 30m"}};
    for (const auto& t : times) EXPECT_EQ(workTime(t.seconds), t.words) << t.seconds;
}

TEST(WorkSummaries, ToolsQuestionsAndDiffs) {
    // Steps 1 and 3 say the same and appear once, while the two commands are counted together.
    // Parts keep the order of their first appearance, and those after the first start in lower
    // case.
    EXPECT_EQ(toolSummary({step("1", true, "Read a.txt"), step("2", true), step("3", true, "Read a.txt"), step("4", true), step("5", true, "Edited b.txt")}),
              "Read a.txt, ran 2 commands, edited b.txt");
    EXPECT_EQ(toolSummary({step("1", true, "Read a.txt"), step("2", true)}), "Read a.txt, ran a command");
    EXPECT_EQ(toolSummary({}), "");

    EXPECT_EQ(askedLine("Deploy now?", AskAnswer::answeredWith("Yes")), "Asked: Deploy now? · You picked Yes");
    EXPECT_EQ(askedLine("Deploy now?", AskAnswer::waiting()), "Asked: Deploy now?");
    // An answer without a pick reads the same as no answer yet.
    EXPECT_EQ(askedLine("Deploy now?", AskAnswer::answeredWith(std::nullopt)), "Asked: Deploy now?");

    using C = DiffLine::Change;
    // Shared lines at the start and end are left out, and what lies between is given as all
    // removed lines, then all added ones. So the "a" in the middle of the last case appears on
    // both sides although it didn't change. An empty new text still counts as one added empty
    // line, whether the old text was missing or empty.
    const struct {
        std::optional<std::string> old;
        const char* now;
        std::vector<DiffLine> diff;
    } diffs[] = {
        {"a\nb\nc", "a\nx\nc", {{C::removed, "b"}, {C::added, "x"}}},
        {std::nullopt, "x\ny", {{C::added, "x"}, {C::added, "y"}}},
        {"a\nb", "a\nb", {}},
        {"a\nb", "a\nb\nc", {{C::added, "c"}}},
        {std::nullopt, "", {{C::added, ""}}},
        {"", "", {{C::added, ""}}},
        {"a\na", "a", {{C::removed, "a"}}},
        {"x\na\ny", "z\na\nw", {{C::removed, "x"}, {C::removed, "a"}, {C::removed, "y"}, {C::added, "z"}, {C::added, "a"}, {C::added, "w"}}},
    };
    for (const auto& d : diffs) EXPECT_EQ(diffLines(d.old, d.now), d.diff) << d.now;
}

}  // namespace
