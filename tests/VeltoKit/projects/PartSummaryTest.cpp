/*
 * Tests how a project's plan and the chat state are counted together into one summary for each
 * part, and how a part is named by its id. The main test builds a plan and a set of chats in which
 * several entries must not count, then compares each summary with its expected numbers and status
 * word. Chats marked as asking get an open message in the state's threads, since the question is
 * read from there.
 */
#include "VeltoKit/projects/PartSummary.h"

#include <gtest/gtest.h>

#include "VeltoKit/chat/ChatState.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

PlanItem partItem(std::string id, const char* kind, const char* state, std::optional<std::string> part) {
    PlanItem i;
    i.id = std::move(id);
    i.title = "Item " + i.id;
    i.kind = PlanKind::fromRaw(kind);
    i.state = PlanState::fromRaw(state);
    i.part = std::move(part);
    return i;
}

// A chat of the state; busy ones asking hold an open message with a question.
void addChat(ChatState& state, std::string id, std::optional<std::string> project, std::optional<std::string> part,
             bool busy, bool asking) {
    // The id is copied and not moved, because the open message and the thread below need it again.
    Chat c;
    c.id = id;
    c.project = std::move(project);
    c.part = std::move(part);
    c.busy = busy;
    state.chats.push_back(c);
    if (!asking) return;
    Message open;
    open.id = "m-" + id;
    open.chatId = id;
    open.status = MessageStatus::running();
    // A running message with an unanswered permission request is what makes a busy chat count as
    // asking.
    open.updates.push_back(test::mustRead<AcpUpdate>(R"({"sessionUpdate":"_permission_request","requestId":"r"})"));
    state.threads[id] = {open};
}

TEST(PartSummary, CountsItemsAndChatsAtWorkPerPart) {
    ProjectPlan plan;
    plan.project = "site";
    // Two parts share the id "a" on purpose: each gets its own summary with the same numbers, and
    // only the name differs.
    plan.parts = {{"a", "Front"}, {"b", "Back"}, {"c", "Empty"}, {"a", "Front again"}};
    // For "a" this gives one step done of two, and one idea. For "b" the dropped step does not
    // count, which leaves one problem. Items 6 and 7 have no part or an unknown one, so they count
    // nowhere.
    plan.items = {partItem("1", "step", "done", "a"),    partItem("2", "step", "todo", "a"),
                  partItem("3", "idea", "todo", "a"),    partItem("4", "problem", "review", "b"),
                  partItem("5", "step", "dropped", "b"), partItem("6", "step", "todo", std::nullopt),
                  partItem("7", "step", "todo", "zz")};
    ChatState state;
    // A chat counts only when it is busy, in project "site" and in a listed part. One that asks is
    // counted as asking and not also as working, so "a" has one of each.
    addChat(state, "asks", "site", "a", true, true);
    addChat(state, "works", "site", "a", true, false);
    addChat(state, "idle", "site", "b", false, false);
    addChat(state, "elsewhere", "other", "b", true, true);
    addChat(state, "loose", std::nullopt, "b", true, false);
    addChat(state, "no part", "site", std::nullopt, true, false);
    addChat(state, "unknown part", "site", "zz", true, false);
    addChat(state, "works on b", "site", "b", true, false);

    auto summaries = partSummaries(plan, state);
    struct Want {
        std::string id;
        PlanCount count;
        std::int64_t working, asking;
        StatusWord status;
    };
    std::vector<Want> want{{"a", {1, 2, 1, 0}, 1, 1, StatusWord::needsYou},
                           {"b", {0, 0, 0, 1}, 1, 0, StatusWord::working},
                           {"c", {}, 0, 0, StatusWord::resting},
                           {"a", {1, 2, 1, 0}, 1, 1, StatusWord::needsYou}};
    ASSERT_EQ(summaries.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(summaries[i].id(), want[i].id);
        EXPECT_EQ(summaries[i].count, want[i].count) << want[i].id;
        EXPECT_EQ(summaries[i].working, want[i].working) << want[i].id;
        EXPECT_EQ(summaries[i].asking, want[i].asking) << want[i].id;
        EXPECT_EQ(summaries[i].status(), want[i].status) << want[i].id;
    }
    EXPECT_EQ(summaries[3].part.name, "Front again");
    EXPECT_TRUE(partSummaries(ProjectPlan{}, state).empty());
}

TEST(PartSummary, StatusWordAtTheEdges) {
    struct Case {
        std::int64_t working, asking;
        StatusWord status;
    };
    // A question outranks any number of working chats, and a count below zero rests just like
    // zero.
    std::vector<Case> cases{{0, 0, StatusWord::resting}, {-1, 0, StatusWord::resting}, {2, 0, StatusWord::working},
                            {0, 1, StatusWord::needsYou}, {3, 1, StatusWord::needsYou}};
    for (const auto& c : cases)
        EXPECT_EQ((PartSummary{{"a", "A"}, {}, c.working, c.asking}).status(), c.status) << c.working << "/" << c.asking;
}

TEST(ProjectPlan, NamesAPartByItsExactId) {
    ProjectPlan plan;
    // Ids are compared with their case, and of two parts with the same id the first gives the
    // name.
    plan.parts = {{"a", "Front"}, {"A", "Upper"}, {"a", "Second"}};
    EXPECT_EQ(plan.name("a"), "Front");
    EXPECT_EQ(plan.name("A"), "Upper");
    EXPECT_EQ(plan.name("b"), std::nullopt);
    EXPECT_EQ(plan.name(""), std::nullopt);
}

}  // namespace
}  // namespace velto::kit
