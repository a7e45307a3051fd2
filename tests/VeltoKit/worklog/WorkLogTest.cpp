/*
 * Checks how a work log is built from updates or from activity lines, mostly by flattening it into
 * short text lines and comparing those. WorkLogBuilder takes updates bit by bit and keeps the log
 * current. Later updates reach back to an earlier item through a tool call's or a request's id, so
 * the order of updates matters. The activity reader makes the same kinds of item from
 * tab-separated lines, and a message that has both sources uses its updates.
 */
#include "VeltoKit/worklog/WorkLog.h"

#include <gtest/gtest.h>

#include "VeltoKit/foundation/Message.h"
#include "tests/VeltoKit/worklog/WorklogTesting.h"

using namespace velto::kit;
namespace wl = velto::test::worklog;

namespace {

// The log as short lines: one per item, then board lines, usage and changed files.
std::string shape(const WorkLog& log) {
    std::string out;
    for (const auto& item : log.items) {
        // The item's id comes first; "0 tools A~ B!" reads as item 0, a run of tools in which A is
        // still going and B has failed.
        out += std::to_string(item.id()) + " ";
        if (auto* n = item.as<WorkItem::Note>()) out += "note " + n->text;
        if (auto* t = item.as<WorkItem::Thinking>()) out += "thinking " + t->text;
        if (auto* tools = item.as<WorkItem::Tools>()) {
            out += "tools";
            // "+" is done, "!" is done but failed and "~" is not done. The failed flag is looked
            // at only for a done step.
            for (const auto& s : tools->steps) out += " " + s.id + (s.isDone ? (s.failed ? "!" : "+") : "~");
        }
        if (auto* a = item.as<WorkItem::Ask>()) {
            out += "ask " + a->requestId + " " + a->title + " (" + std::to_string(a->choices.size()) + ") ";
            // A "-" after "answered:" means that the request was closed without a known choice,
            // which is different from still waiting.
            out += a->answer.answered ? "answered:" + a->answer.picked.value_or("-") : "waiting";
        }
        if (auto* p = item.as<WorkItem::Plan>()) {
            out += "plan";
            for (const auto& e : p->entries) out += " " + e.content;
        }
        if (auto* n = item.as<WorkItem::Notice>()) out += "notice " + n->title + "/" + n->details.value_or("-") + "/" + n->severity;
        out += "\n";
    }
    for (const auto& b : log.boardLines) out += "board@" + std::to_string(b.updateOffset) + " " + b.line.words + "\n";
    if (log.usage) out += "usage " + log.usage->words() + "\n";
    for (const auto& f : log.changedFiles) out += "changed " + f + "\n";
    return out;
}

TEST(WorkLogBuilder, FoldsUpdateFixtures) {
    // Item ids count up from 0 in each log, and the number in brackets after an ask is how many
    // choices it offers.
    const struct {
        const char* fixture;
        const char* log;
    } cases[] = {
        {"chunks-join.jsonl", "0 note Hello\n"},
        {"chunks-fresh.jsonl", "0 note Hel\n1 note lo\n"},
        {"thinking-between.jsonl", "0 thinking hmm\n1 note say\n2 thinking ab\n"},
        {"update-before-call.jsonl", ""},
        {"call-refreshed-in-place.jsonl", "0 tools A+\n1 note waiting\n"},
        {"runs-of-calls.jsonl", "0 tools A~ B~\n1 notice Heads up/more/warning\n2 tools C~\n"},
        {"two-plans.jsonl", "0 note x\n1 plan two\n2 notice /-/info\n"},
        {"permission-answered-first.jsonl", "0 ask R Use a tool (1) answered:Allow\n1 ask S Run it? (1) answered:-\n"},
        {"permission-answered-later.jsonl", "0 ask R Delete the branch? (2) answered:Deny\n1 ask R Use a tool (0) answered:-\n"},
        {"questions.jsonl", "0 ask Q1 A question (0) answered:No answer\n1 ask Q2 Which one? (0) answered:Answered\n2 ask Q3 Ship it? (0) answered:Yes\n"},
        {"usage.jsonl", "usage 1k of 200k used\n"},
        {"board.jsonl", "0 note x\nboard@3 Added Fix\n"},
        {"failed-edit.jsonl", "0 tools A~ B!\nchanged a.txt\n"},
        {"answers-among-many-items.jsonl",
         "0 ask Q First? (0) answered:Yes\n1 note x\n2 ask R Use a tool (1) answered:Allow\n3 ask P Other? (0) waiting\n"
         "4 plan three\n5 ask Q Again? (0) answered:Yes\n6 ask R Use a tool (1) answered:Allow\n7 ask Q Late? (0) answered:Yes\n"},
    };
    for (const auto& c : cases) {
        const auto updates = wl::fixture(c.fixture);
        WorkLogBuilder b;
        b.add(updates);
        EXPECT_EQ(shape(b.log()), c.log) << c.fixture;
        // The count includes updates that leave no trace in the log, such as those of the fixture
        // whose expected log is empty.
        EXPECT_EQ(b.count(), static_cast<int64_t>(updates.size())) << c.fixture;
        // Building in one go has to give the same log as feeding a builder.
        EXPECT_EQ(WorkLog::ofUpdates(updates), b.log()) << c.fixture;
    }
}

TEST(WorkLogBuilder, ChangedFilesFollowEachCallsLatestPaths) {
    WorkLogBuilder b;
    // Two calls name the same file, and the set lists it once.
    b.add(wl::updates(R"({"sessionUpdate":"tool_call","toolCallId":"A","title":"Edit","kind":"edit","locations":[{"path":"a.txt"}]}
{"sessionUpdate":"tool_call","toolCallId":"B","title":"Edit","kind":"edit","locations":[{"path":"a.txt"}]})"));
    EXPECT_EQ(b.log().changedFiles, (std::set<std::string>{"a.txt"}));
    // One call letting go of a path keeps it while another call still names it.
    b.add(wl::update(R"({"sessionUpdate":"tool_call_update","toolCallId":"A","locations":[{"path":"c.txt"}]})"));
    EXPECT_EQ(b.log().changedFiles, (std::set<std::string>{"a.txt", "c.txt"}));
    // A failed call no longer contributes its paths, and B was the last to name a.txt, so only A's
    // c.txt remains.
    b.add(wl::update(R"({"sessionUpdate":"tool_call_update","toolCallId":"B","status":"failed"})"));
    EXPECT_EQ(b.log().changedFiles, (std::set<std::string>{"c.txt"}));
}

TEST(WorkLogBuilder, StepsKeepThePlaceAndOffsetOfTheirCall) {
    WorkLogBuilder b;
    // The call is the second update, so its step gets item 1 and offset 2. The repeated call
    // changes the title but neither of those, and the last output arrives after the note "y" has
    // already opened a further item.
    b.add(wl::updates(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"x"}}
{"sessionUpdate":"tool_call","toolCallId":"A","title":"npm test","kind":"execute"}
{"sessionUpdate":"tool_call","toolCallId":"A","title":"npm test again"}
{"sessionUpdate":"tool_call_update","toolCallId":"A","output":"one "}
{"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"y"}}
{"sessionUpdate":"tool_call_update","toolCallId":"A","output":"two"})"));
    ASSERT_EQ(b.log().items.size(), 3u);
    const auto* tools = b.log().items[1].as<WorkItem::Tools>();
    ASSERT_TRUE(tools);
    ASSERT_EQ(tools->steps.size(), 1u);  // a reused call id refreshes its one step
    // Both pieces end up in the one step, although a note came between them.
    EXPECT_EQ(tools->steps[0].output, "one two");
    EXPECT_EQ(tools->steps[0].updateOffset, 2);
    EXPECT_EQ(tools->steps[0].title, "npm test again");
}

TEST(WorkLogBuilder, ACopyFedTheRestEqualsTheOriginal) {
    const auto all = wl::fixture("runs-of-calls.jsonl");
    WorkLogBuilder whole;
    whole.add(all);
    WorkLogBuilder half;
    half.add(std::vector<AcpUpdate>(all.begin(), all.begin() + 2));
    WorkLogBuilder copy = half;
    // Feeding the copy must not reach the builder it was taken from, whose count is still 2 at the
    // end.
    copy.add(std::vector<AcpUpdate>(all.begin() + 2, all.end()));
    EXPECT_EQ(copy, whole);
    EXPECT_EQ(half.count(), 2);
}

TEST(WorkLogActivity, Cases) {
    int next = 0;
    // Captures the counter by reference, so setting `next` back to 0 restarts the ids at S1.
    const WorkLog::IdSource ids = [&] { return "S" + std::to_string(++next); };
    const struct {
        const char* name;
        // Fields are split by tabs. "note" continues the open note and "note+" starts another,
        // while a tab inside the last field stays part of its text, as in "b\tc". Choices that
        // aren't valid JSON leave the ask with none. A line that fits no form, such as a bare
        // "note+" or an ask with too few fields, becomes a step of its own.
        std::vector<std::string> lines;
        const char* log;
    } cases[] = {
        {"note continues", {"note+\tA", "note\tB"}, "0 note AB\n"},
        {"note+ opens", {"note+\tA", "note+\tB"}, "0 note A\n1 note B\n"},
        {"note after thinking", {"think\ta", "think\tb\tc", "note\tx"}, "0 thinking ab\tc\n1 note x\n"},
        {"answered ask", {"ask\tR1\tDeploy?\t[]", "answered\tR1"}, "0 ask R1 Deploy? (0) answered:-\n"},
        {"waiting ask", {"ask\tR1\tDeploy?\t[{\"optionId\":\"o\",\"name\":\"Go\",\"kind\":\"allow_once\"}]"}, "0 ask R1 Deploy? (1) waiting\n"},
        {"ask with bad choices", {"ask\tR1\tDeploy?\tnot json"}, "0 ask R1 Deploy? (0) waiting\n"},
        {"steps share a run", {"tool\tfile\tReading a.txt\tRead a.txt", "hello", "note+", "ask\tR\tshort"}, "0 tools S1+ S2+ S3+ S4+\n"},
    };
    for (const auto& c : cases) {
        // Cases share the counter, so without this reset the expected S1 to S4 would depend on the
        // rows before.
        next = 0;
        EXPECT_EQ(shape(WorkLog::ofActivity(c.lines, ids)), c.log) << c.name;
    }

    next = 0;
    const WorkLog log = WorkLog::ofActivity({"tool\tfile\tReading a.txt\tRead a.txt", "hello"}, ids);
    const auto& steps = log.items.at(0).as<WorkItem::Tools>()->steps;
    EXPECT_EQ(steps[0], (ToolStep{.id = "S1", .icon = "file", .running = "Reading a.txt", .finished = "Read a.txt"}));
    // A line without a known form serves as both the running and the finished text, under the icon
    // "other".
    EXPECT_EQ(steps[1], (ToolStep{.id = "S2", .icon = "other", .running = "hello", .finished = "hello"}));

    // Without a source the ids are random and differ.
    const WorkLog random = WorkLog::ofActivity({"a", "b"});
    const auto& r = random.items.at(0).as<WorkItem::Tools>()->steps;
    EXPECT_EQ(r[0].id.size(), 36u);
    EXPECT_NE(r[0].id, r[1].id);
}

TEST(WorkLogOfMessage, UpdatesWinOverActivity) {
    Message m;
    m.activity = {"note+\tfrom lines"};
    EXPECT_EQ(shape(WorkLog::of(m)), "0 note from lines\n");
    // The activity lines are still set, so this shows that they are ignored once there are
    // updates, not mixed in.
    m.updates = wl::fixture("chunks-join.jsonl");
    EXPECT_EQ(shape(WorkLog::of(m)), "0 note Hello\n");
}

TEST(WorkLogWithoutAnswer, OnlyTheLastNoteIsCompared) {
    WorkLog log;
    // Surrounding whitespace doesn't count in the comparison, and the note is found although a
    // tools item follows it: what matters is the last note, not the last item.
    log.items = {WorkItem{WorkItem::Note{0, "Done.\n"}}, WorkItem{WorkItem::Tools{1, {}}}};
    EXPECT_EQ(log.withoutAnswer("  Done."), std::vector<WorkItem>{log.items[1]});
    EXPECT_EQ(log.withoutAnswer("Other"), log.items);

    // The matching note is no longer the last one, so nothing is removed.
    log.items = {WorkItem{WorkItem::Note{0, "Done."}}, WorkItem{WorkItem::Note{1, "More"}}};
    EXPECT_EQ(log.withoutAnswer("Done."), log.items);

    // Thinking with the same words as the answer is not a note and stays.
    log.items = {WorkItem{WorkItem::Thinking{0, "Done."}}};
    EXPECT_EQ(log.withoutAnswer("Done."), log.items);
}

TEST(WorkLogBuilder, BadInputChangesNothingButTheCount) {
    std::string flood = "e";
    // Two bytes a mark make 200,001 bytes of output, far over the bound, though a reader would see
    // a single letter.
    for (int i = 0; i < 100'000; ++i) flood += "\xCC\x81";
    const std::string big(1'000'000, 'x');
    WorkLogBuilder b;
    // The first two updates lack the id they would be matched by and add no item. The two calls
    // after them must still land in one run of tools, which becomes item 0.
    b.add(wl::updates(R"({"sessionUpdate":"tool_call_update","output":"no id"}
{"sessionUpdate":"_ask_answered","answer":"no request"}
{"sessionUpdate":"tool_call","toolCallId":"A","title":"t","status":"completed"}
{"sessionUpdate":"tool_call","toolCallId":"B","title":"big","content":[{"type":"content","content":{"type":"text","text":")" + big + R"("}}],"output":")" + flood + R"("})"));
    EXPECT_EQ(b.count(), 4);
    const auto* tools = b.log().items.at(0).as<WorkItem::Tools>();
    ASSERT_TRUE(tools);
    ASSERT_EQ(tools->steps.size(), 2u);
    EXPECT_LE(tools->steps[1].output->size(), ToolFacts::outputBound);
    // The bound applies to the output only; the content text keeps all of its 1,000,000 bytes.
    EXPECT_EQ(tools->steps[1].texts().at(0).size(), big.size());
}

}  // namespace
