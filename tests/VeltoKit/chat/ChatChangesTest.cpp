/*
 * Checks what a chat thread says about work done: which files its replies changed, which plan is
 * current, and which project steps belong to it. Threads are built from raw session updates,
 * turned into work logs on request through a callback, and handed to the functions under test.
 * File changes are then flattened into one short text, so a table row can state paths, order,
 * counts and lines together.
 */
#include <gtest/gtest.h>

#include "VeltoKit/chat/ChatChanges.h"
#include "VeltoKit/plans/ProjectPlan.h"
#include "tests/VeltoKit/chat/ChatTesting.h"
#include "tests/VeltoKit/worklog/WorklogTesting.h"

namespace velto::kit {
namespace {

using test::message;
namespace wl = velto::test::worklog;

// Takes updates as JSON, one on each line, so a reply with several steps is a string with line
// breaks. Empty text gives a reply that did nothing.
Message reply(std::string id, std::string_view lines, double at = 0) {
    Message m = message(std::move(id), "c1");
    m.updates = wl::updates(lines);
    m.createdAt = platform::Date{at};
    return m;
}

// The callback returns a reference, so the logs need a home that lasts through the call; adding to
// a std::map doesn't move earlier entries. They are keyed by message id, so ids within a thread
// must differ.
std::vector<ReplyChanges> changesOf(const std::vector<Message>& thread) {
    std::map<std::string, WorkLog> logs;
    return chatChanges(thread, [&](const Message& m) -> const WorkLog& {
        return logs[m.id] = WorkLog::ofUpdates(m.updates);
    });
}

// Writes each reply as its id, then each file with its counts and lines. A file that lost "o" and
// gained "n" and "m" in reply r gives "r: a.txt+2-1[-o][+n][+m];". Any line that isn't an addition
// is shown with a minus.
std::string shown(const std::vector<ReplyChanges>& changes) {
    std::string out;
    for (const auto& r : changes) {
        out += r.messageId + ":";
        for (const auto& f : r.files) {
            out += " " + f.path + "+" + std::to_string(f.added()) + "-" + std::to_string(f.removed());
            for (const auto& l : f.lines) out += (l.change == DiffLine::Change::added ? "[+" : "[-") + l.text + "]";
        }
        out += ";";
    }
    return out;
}

// Diffs decide when a step has usable ones; otherwise an edit's location is listed with zero
// counts. Files keep the place where they were first touched: b.txt, a.txt, b.txt gives b.txt with
// both its lines, then a.txt. A failed step or a read adds nothing, and a reply without files is
// left out entirely, hence the empty text.
TEST(ChatChanges, OneReplyTable) {
    struct Case {
        const char* name;
        const char* lines;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"failed step with diffs",
         R"({"sessionUpdate":"tool_call","toolCallId":"A","kind":"edit","status":"failed","content":[{"type":"diff","path":"a.txt","newText":"x"}]})",
         ""},
        {"two diffs of one file joined",
         R"({"sessionUpdate":"tool_call","toolCallId":"A","kind":"edit","content":[{"type":"diff","path":"a.txt","oldText":"o","newText":"n"},{"type":"diff","path":"a.txt","newText":"m"}]})",
         "r: a.txt+2-1[-o][+n][+m];"},
        {"two steps, first-touch order",
         R"({"sessionUpdate":"tool_call","toolCallId":"A","kind":"edit","content":[{"type":"diff","path":"b.txt","newText":"1"}]}
{"sessionUpdate":"tool_call","toolCallId":"B","kind":"edit","content":[{"type":"diff","path":"a.txt","newText":"2"}]}
{"sessionUpdate":"tool_call","toolCallId":"C","kind":"edit","content":[{"type":"diff","path":"b.txt","newText":"3"}]})",
         "r: b.txt+2-0[+1][+3] a.txt+1-0[+2];"},
        {"edit without diff lists the path",
         R"({"sessionUpdate":"tool_call","toolCallId":"A","kind":"edit","locations":[{"path":"a.txt"}]})",
         "r: a.txt+0-0;"},
        {"edit with a diff lists the diff only",
         R"({"sessionUpdate":"tool_call","toolCallId":"A","kind":"edit","locations":[{"path":"a.txt"}],"content":[{"type":"diff","path":"b.txt","newText":"x"}]})",
         "r: b.txt+1-0[+x];"},
        {"empty diff path falls back to the edit path",
         R"({"sessionUpdate":"tool_call","toolCallId":"A","kind":"edit","locations":[{"path":"a.txt"}],"content":[{"type":"diff","path":"","newText":"x"}]})",
         "r: a.txt+0-0;"},
        {"a read changes nothing",
         R"({"sessionUpdate":"tool_call","toolCallId":"A","kind":"read","locations":[{"path":"a.txt"}]})", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(changesOf({reply("r", c.lines)})), c.expected) << c.name;
}

TEST(ChatChanges, NewestFirstAndUserMessagesSkipped) {
    const char* edit = R"({"sessionUpdate":"tool_call","toolCallId":"A","kind":"edit","locations":[{"path":"a.txt"}]})";
    // Carries the same edit as the replies, so its role is the only reason for it to be missing
    // from the result.
    Message user = reply("u", edit);
    user.role = Message::Role::you;
    const auto changes = changesOf({reply("r1", edit, 10), user, reply("r2", edit, 20), reply("r3", "")});
    EXPECT_EQ(shown(changes), "r2: a.txt+0-0;r1: a.txt+0-0;");
    EXPECT_EQ(changes[0].at, platform::Date{20});
    EXPECT_EQ(changes[0].files[0].name(), "a.txt");
}

// A later plan without entries doesn't replace an earlier one that has some, and a thread with
// nothing but empty plans has none.
TEST(ChatChanges, LatestPlanAndEntryStates) {
    const char* plans = R"({"sessionUpdate":"plan","entries":[{"content":"old","status":"pending"}]})";
    const char* emptyPlan = R"({"sessionUpdate":"plan","entries":[]})";
    // Both calls use this map, and the second writes r1's log anew, so the first plan is read
    // before that.
    std::map<std::string, WorkLog> logs;
    auto of = [&](const Message& m) -> const WorkLog& { return logs[m.id] = WorkLog::ofUpdates(m.updates); };
    auto plan = latestPlan({reply("r1", plans), reply("r2", emptyPlan)}, of);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->at(0).content, "old");
    EXPECT_FALSE(latestPlan({reply("r1", emptyPlan)}, of));

    // Status text is matched exactly; a different case or an empty status counts as still to do.
    EXPECT_EQ(state(AcpPlanEntry{"a", "complete"}), CheckState::done);
    EXPECT_EQ(state(AcpPlanEntry{"a", "in_progress"}), CheckState::now);
    EXPECT_EQ(state(AcpPlanEntry{"a", "Complete"}), CheckState::todo);
    EXPECT_EQ(state(AcpPlanEntry{"a", ""}), CheckState::todo);
}

TEST(ChatChanges, PlanStepsOnAChat) {
    auto item = [](std::string id, PlanKind kind, PlanState st, int64_t position, std::string title,
                   std::vector<std::string> chats) {
        PlanItem i;
        i.id = std::move(id);
        i.kind = std::move(kind);
        i.state = std::move(st);
        i.position = position;
        i.title = std::move(title);
        i.chats = std::move(chats);
        return i;
    };
    // Only steps that aren't dropped and name exactly this chat remain, so C1 doesn't match c1,
    // and the idea and the problem are out although their position 0 would put them first.
    // Position orders the rest: 7 at 1, then 2 and 1, which share position 2 and come out with
    // title "a" before "b", against both their ids and their order in the list.
    ProjectPlan plan;
    plan.items = {item("1", PlanKind::step(), PlanState::todo(), 2, "b", {"c1"}),
                  item("2", PlanKind::step(), PlanState::working(), 2, "a", {"c1", "c2"}),
                  item("3", PlanKind::step(), PlanState::dropped(), 1, "z", {"c1"}),
                  item("4", PlanKind::idea(), PlanState::todo(), 0, "i", {"c1"}),
                  item("5", PlanKind::problem(), PlanState::todo(), 0, "p", {"c1"}),
                  item("6", PlanKind::step(), PlanState::done(), 1, "d", {"C1"}),
                  item("7", PlanKind::step(), PlanState::done(), 1, "e", {"c1"})};
    std::vector<std::string> got;
    for (const auto& s : steps(plan, "c1")) got.push_back(s.id);
    EXPECT_EQ(got, (std::vector<std::string>{"7", "2", "1"}));
}

}  // namespace
}  // namespace velto::kit
