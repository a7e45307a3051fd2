/*
 * Tests the page made from a project's plan: its counts, the lists of steps, ideas and problems,
 * the checks that are down, and the chats grouped by day. Most tests share one fixture whose
 * entries each sit at an edge, such as a tied position, an unknown part or a time right at
 * midnight, and build pages from it for a scope and a calendar. The current time is a fixed
 * constant, so the days depend only on the calendar passed in. Further tests cover the match
 * between a check's path and a project, and scopes and days as values.
 */
#include "VeltoKit/projects/PlanPage.h"

#include <memory>

#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "Platform/foundation/Date.h"
#include "VeltoKit/chat/ChatState.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using platform::Date;

// The result is dereferenced without a check, so the text must be a valid time without fractions
// of a second.
Date utcTime(const char* iso) { return *platform::iso8601::withoutFraction(iso); }

std::unique_ptr<icu::Calendar> calendarOf(const char* zone) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> cal(
        icu::Calendar::createInstance(icu::TimeZone::createTimeZone(zone), icu::Locale("en_US"), status));
    EXPECT_TRUE(U_SUCCESS(status));
    return cal;
}

// Sets neither doneAt nor updatedAt, so an item has no date unless a test adds one.
PlanItem planItem(std::string id, const char* kind, const char* state, std::optional<std::string> part,
                  std::int64_t position, std::string title, std::vector<std::string> chats = {}) {
    PlanItem i;
    i.id = std::move(id);
    i.project = "site";
    i.part = std::move(part);
    i.kind = PlanKind::fromRaw(kind);
    i.state = PlanState::fromRaw(state);
    i.position = position;
    i.title = std::move(title);
    i.chats = std::move(chats);
    return i;
}

Chat projectChat(std::string id, std::optional<std::string> project, std::optional<std::string> part, Date updated) {
    Chat c;
    c.id = std::move(id);
    c.title = "Chat " + c.id;
    c.project = std::move(project);
    c.part = std::move(part);
    c.createdAt = updated;
    c.updatedAt = updated;
    return c;
}

status::Check check(std::string name, std::optional<std::string> path, status::HubState state) {
    status::Check c;
    c.name = std::move(name);
    c.path = std::move(path);
    c.state = state;
    return c;
}

// Works for entries with an id() method. Plain plan items hold their id as a field, which is why
// the done and ideas lists are read by hand in the tests.
template <class T>
std::vector<std::string> idsOf(const std::vector<T>& list) {
    std::vector<std::string> out;
    for (const auto& x : list) out.push_back(x.id());
    return out;
}

// Monday 9 March 2026, 11:00 in New York: daylight time began on Sunday, so yesterday had 23 hours.
const Date monday = utcTime("2026-03-09T15:00:00Z");
// Midnight in New York is 04:00 UTC on this day but 05:00 UTC the day before, so the two starts
// are 23 hours apart. Going back a flat 24 hours would reach 23:00 on Saturday and wrongly count a
// chat from 23:30 that evening as yesterday's.
const Date startOfMonday = utcTime("2026-03-09T04:00:00Z");
const Date startOfSunday = utcTime("2026-03-08T05:00:00Z");

struct Fixture {
    ProjectPlan plan;
    std::vector<Chat> chats;
    std::vector<ChatAtWork> atWork;
    std::vector<status::Check> checks;

    Fixture() {
        plan.project = "site";
        plan.parts = {{"a", "Front"}, {"b", "Back"}};
        PlanItem s6 = planItem("s6", "step", "done", "a", 5, "Done first", {"c2"});
        // By doneAt this step is 100 behind the current time, so s7, 50 behind by its updatedAt,
        // comes first. Were updatedAt read first, s6 would lead.
        s6.doneAt = monday - platform::Duration(100);
        s6.updatedAt = monday;  // doneAt counts first
        PlanItem s7 = planItem("s7", "step", "done", "b", 6, "Done later");
        s7.updatedAt = monday - platform::Duration(50);
        PlanItem i2 = planItem("i2", "idea", "done", "a", 0, "Old idea");
        // Stored out of order on purpose. s1 and s2 share position 2, s4 has an unknown state, s5
        // names a part that the plan lacks, and x1 is of an unknown kind. s1 also names c9, a chat
        // that does not exist.
        plan.items = {
            planItem("s1", "step", "todo", "a", 2, "Beta", {"c9", "c1", "c4"}),
            planItem("s2", "step", "todo", "a", 2, "Alpha", {"c4"}),
            planItem("s3", "step", "review", "b", 1, "Review me"),
            planItem("s4", "step", "paused", std::nullopt, 3, "Odd"),
            planItem("s5", "step", "working", "zz", 4, "Busy"),
            s6,
            s7,
            planItem("s8", "step", "done", std::nullopt, 0, "Done never"),
            planItem("d1", "step", "dropped", "a", 0, "Dropped", {"c1", "c4"}),
            planItem("i1", "idea", "review", "a", 1, "Idea"),
            i2,
            planItem("p1", "problem", "working", "b", 0, "Problem", {"c3", "c2"}),
            planItem("p2", "problem", "dropped", "b", 0, "Gone problem", {"c3"}),
            planItem("x1", "chore", "todo", "a", 0, "Chore", {"c4"}),
        };
        Chat c2 = projectChat("c2", "site", "b", startOfSunday);
        c2.lastRun = LastRun::make("r", MessageStatus::stopped(), std::nullopt, {}, std::nullopt, 0, {}, std::nullopt);
        // The order matters: c1 and c3 are taken by their index, 1 and 3, both just below and in
        // the test that starts from the chat state. c1 and c2 sit exactly on the start of a day,
        // and c4 just before one.
        chats = {
            projectChat("c4", "site", "a", startOfSunday - platform::Duration(1)),
            projectChat("c1", "site", "a", startOfMonday),
            c2,
            projectChat("c3", "site", "b", monday + platform::Duration(60)),
            projectChat("c5", "other", "a", monday),
            projectChat("c6", "site", std::nullopt, utcTime("2026-03-08T04:30:00Z")),  // 23:30 on Saturday
            projectChat("c7", std::nullopt, std::nullopt, monday),
            projectChat("c8", "site", "zz", utcTime("2026-03-08T04:30:00Z")),
        };
        atWork = {ChatAtWork{chats[1], std::nullopt, "Use the shell?"}, ChatAtWork{chats[3], std::nullopt, std::nullopt},
                  ChatAtWork{chats[3], std::nullopt, "Ignored: the first entry counts"}};
        // Only the first two belong on the page. site-old merely begins with the project's name,
        // web is up, and the last has no path to place it by.
        checks = {check("api", "/Users/me/Projects/site/api", status::HubState::down),
                  check("root", "/Users/me/Projects/site", status::HubState::down),
                  check("old", "/Users/me/Projects/site-old/api", status::HubState::down),
                  check("web", "/Users/me/Projects/site/web", status::HubState::ok),
                  check("nowhere", std::nullopt, status::HubState::down)};
    }

    PlanPage page(const PlanScope& scope, const icu::Calendar& calendar) const {
        return PlanPage(plan, scope, chats, atWork, checks, monday, calendar);
    }
};

TEST(PlanPage, TheWholePlan) {
    Fixture f;
    auto page = f.page(PlanScope::whole(), *calendarOf("America/New_York"));
    // Eight steps, s1 to s8, with s6, s7 and s8 done, then idea i1 and problem p1. Dropped items,
    // the finished idea and the chore are not counted.
    EXPECT_EQ(page.count, (PlanCount{3, 8, 1, 1}));
    // Equal positions go by title; review and unknown states without chats are still to do.
    EXPECT_EQ(idsOf(page.working), (std::vector<std::string>{"s1", "s5"}));
    EXPECT_EQ(idsOf(page.todo), (std::vector<std::string>{"s3", "s2", "s4"}));
    // Latest first by doneAt, else updatedAt; neither sorts last.
    std::vector<std::string> done;
    for (const auto& i : page.done) done.push_back(i.id);
    EXPECT_EQ(done, (std::vector<std::string>{"s7", "s6", "s8"}));
    ASSERT_EQ(page.ideas.size(), 1u);
    EXPECT_EQ(page.ideas[0].id, "i1");
    ASSERT_EQ(page.problems.size(), 1u);
    EXPECT_EQ(page.problems[0].id(), "p1");
    // p1 names c3 and c2, but only c3 is at work. That chat has two entries, and the question in
    // the second one must not make it asking.
    ASSERT_EQ(page.problems[0].atWork.size(), 1u);
    EXPECT_EQ(page.problems[0].atWork[0].id(), "c3");
    EXPECT_FALSE(page.problems[0].atWork[0].asking);
    // Chats at work on a step, in the step's order; ids not at work skipped.
    ASSERT_EQ(page.working[0].atWork.size(), 1u);
    EXPECT_EQ(page.working[0].atWork[0].id(), "c1");
    EXPECT_TRUE(page.working[0].atWork[0].asking);
    // s5 is listed as working by its state alone, with no chat behind it.
    EXPECT_TRUE(page.working[1].atWork.empty());
    EXPECT_EQ(idsOf(page.checksDown), (std::vector<std::string>{"api", "root"}));
    EXPECT_TRUE(page.hasSteps());
    EXPECT_TRUE(page.hasProblems());
}

TEST(PlanPage, APartAndTheUnassignedItems) {
    Fixture f;
    auto cal = calendarOf("America/New_York");
    auto front = f.page(PlanScope::part("a"), *cal);
    // Part "a" has s1, s2 and s6, of which s6 is done, and idea i1; the dropped d1 is left out.
    EXPECT_EQ(front.count, (PlanCount{1, 3, 1, 0}));
    EXPECT_EQ(idsOf(front.working), (std::vector<std::string>{"s1"}));
    EXPECT_EQ(idsOf(front.todo), (std::vector<std::string>{"s2"}));
    ASSERT_EQ(front.done.size(), 1u);
    EXPECT_EQ(front.done[0].id, "s6");
    EXPECT_TRUE(front.checksDown.empty());  // a project's checks aren't any one part's
    EXPECT_FALSE(front.hasProblems());

    // No part, or a part the plan doesn't have.
    auto loose = f.page(PlanScope::unassigned(), *cal);
    // s4 and s8 have no part and s5 names "zz", which the plan lacks, so all three land here, with
    // s8 done.
    EXPECT_EQ(loose.count, (PlanCount{1, 3, 0, 0}));
    EXPECT_EQ(idsOf(loose.working), (std::vector<std::string>{"s5"}));
    EXPECT_EQ(idsOf(loose.todo), (std::vector<std::string>{"s4"}));
    ASSERT_EQ(loose.done.size(), 1u);
    EXPECT_EQ(loose.done[0].id, "s8");
    EXPECT_EQ(idsOf(loose.checksDown), (std::vector<std::string>{"api", "root"}));

    // Asking for a part that the plan doesn't have gives an empty page, not the unassigned items.
    auto none = f.page(PlanScope::part("zz-missing"), *cal);
    EXPECT_EQ(none.count, PlanCount{});
    EXPECT_FALSE(none.hasSteps());
    EXPECT_TRUE(none.chats.empty());
}

// Titles of the steps each chat is linked to, and the chats by day.
TEST(PlanPage, ChatsByDayWithTheirSteps) {
    // Within a day the latest chat comes first, so c3 stands before c1. A chat exactly at midnight
    // belongs to the day that begins: c1 is today's and c2 yesterday's. c6 and c8 have the same
    // time and keep the order of the list, while c5 and c7 are missing because they are not in
    // this project.
    Fixture f;
    auto page = f.page(PlanScope::whole(), *calendarOf("America/New_York"));
    struct Task {
        std::string id;
        StatusWord status;
        std::vector<std::string> steps;
    };
    struct Day {
        ChatDay day;
        std::vector<Task> tasks;
    };
    // In a chat's steps equal positions keep the plan's order, done steps stay, dropped items don't.
    std::vector<Day> want{
        {ChatDay::today,
         {{"c3", StatusWord::working, {"Problem"}}, {"c1", StatusWord::needsYou, {"Beta"}}}},
        {ChatDay::yesterday, {{"c2", StatusWord::resting, {"Problem", "Done first"}}}},
        {ChatDay::earlier,
         {{"c4", StatusWord::resting, {"Chore", "Beta", "Alpha"}},
          {"c6", StatusWord::resting, {}},
          {"c8", StatusWord::resting, {}}}},
    };
    // Stops the test when the number of days differs, since the loop below uses the same index in
    // both lists.
    ASSERT_EQ(page.chats.size(), want.size());
    for (size_t d = 0; d < want.size(); ++d) {
        EXPECT_EQ(page.chats[d].day, want[d].day);
        ASSERT_EQ(page.chats[d].tasks.size(), want[d].tasks.size()) << title(want[d].day);
        for (size_t t = 0; t < want[d].tasks.size(); ++t) {
            // For c4 the chore at position 0 comes first, then Beta before Alpha, both at position
            // 2. The to-do list would break that tie by title; a chat's steps don't.
            const auto& got = page.chats[d].tasks[t];
            EXPECT_EQ(got.id(), want[d].tasks[t].id);
            EXPECT_EQ(got.status, want[d].tasks[t].status) << got.id();
            EXPECT_EQ(got.steps, want[d].tasks[t].steps) << got.id();
        }
    }
    // c2 has a stopped last run to tell of; c3 never had one, so there is no line at all.
    EXPECT_EQ(page.chats[1].tasks[0].lastRun(), (RunLine{"Stopped", false}));
    EXPECT_EQ(page.chats[0].tasks[0].lastRun(), std::nullopt);

    // A part's page lists the part's chats; the unassigned page those of no part of the plan.
    auto front = f.page(PlanScope::part("a"), *calendarOf("America/New_York"));
    // c1 is today's and c4 is from before yesterday. Yesterday has no chat in this part, so that
    // day is left out and not listed empty.
    ASSERT_EQ(front.chats.size(), 2u);
    EXPECT_EQ(idsOf(front.chats[0].tasks), (std::vector<std::string>{"c1"}));
    EXPECT_EQ(idsOf(front.chats[1].tasks), (std::vector<std::string>{"c4"}));
    auto loose = f.page(PlanScope::unassigned(), *calendarOf("America/New_York"));
    ASSERT_EQ(loose.chats.size(), 1u);
    // c6 has no part and c8 names the unknown "zz", so both count as unassigned.
    EXPECT_EQ(idsOf(loose.chats[0].tasks), (std::vector<std::string>{"c6", "c8"}));
}

// An item lists its title once in a chat's steps however often it names the chat, and a chat that
// the list holds twice gets its steps both times.
TEST(PlanPage, ChatStepsCountEachItemOnce) {
    ProjectPlan plan;
    plan.project = "site";
    // s1 names c1 twice, and s2 does so in a row, yet each title must appear once. Two comes
    // before One because s2 has position 0, whatever the order in the plan. s3 names a chat that
    // is not in the list, so it adds nothing.
    plan.items = {planItem("s1", "step", "todo", std::nullopt, 1, "One", {"c1", "c2", "c1"}),
                  planItem("s2", "step", "done", std::nullopt, 0, "Two", {"c2", "c1", "c1"}),
                  planItem("s3", "step", "todo", std::nullopt, 2, "Three", {"elsewhere"})};
    const Chat c1 = projectChat("c1", "site", std::nullopt, monday);
    // c1 stands at both ends of the list; sorting by time brings its two entries together before
    // c2, which is 10 older.
    const std::vector<Chat> chats{c1, projectChat("c2", "site", std::nullopt, monday - platform::Duration(10)), c1};
    const PlanPage page(plan, PlanScope::whole(), chats, {}, {}, monday, *calendarOf("UTC"));
    ASSERT_EQ(page.chats.size(), 1u);
    std::vector<std::pair<std::string, std::vector<std::string>>> got;
    for (const auto& task : page.chats[0].tasks) got.emplace_back(task.id(), task.steps);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::vector<std::string>>>{
                       {"c1", {"Two", "One"}}, {"c1", {"Two", "One"}}, {"c2", {"Two", "One"}}}));
}

TEST(PlanPage, DaysAreTheCalendarsOwn) {
    Fixture f;
    // In Tokyo it is just past midnight on Tuesday: Monday morning in New York is yesterday there.
    auto page = f.page(PlanScope::whole(), *calendarOf("Asia/Tokyo"));
    ASSERT_EQ(page.chats.size(), 3u);
    EXPECT_EQ(idsOf(page.chats[0].tasks), (std::vector<std::string>{"c3"}));
    EXPECT_EQ(page.chats[1].day, ChatDay::yesterday);
    EXPECT_EQ(idsOf(page.chats[1].tasks), (std::vector<std::string>{"c1"}));
    EXPECT_EQ(page.chats[2].day, ChatDay::earlier);
    // c2 was updated at 05:00 UTC on Sunday, which is 14:00 on Sunday in Tokyo. With Tuesday as
    // today there, that is two days back, so it moves from yesterday to earlier.
    EXPECT_EQ(idsOf(page.chats[2].tasks), (std::vector<std::string>{"c2", "c4", "c6", "c8"}));
}

TEST(PlanPage, ItemsSortByPositionThenTitleInTextOrder) {
    ProjectPlan plan;
    plan.project = "site";
    // Compared byte by byte, the first title would start with a plain "e" and sort before "fig";
    // titles have to be composed first. "Zed" comes before "fig" because capitals have lower
    // codes, and a position of -1 goes ahead of everything at 1.
    plan.items = {planItem("decomposed", "step", "todo", std::nullopt, 1, "e\u0301clair"),
                  planItem("f", "step", "todo", std::nullopt, 1, "fig"),
                  planItem("upper", "step", "todo", std::nullopt, 1, "Zed"),
                  planItem("composed", "step", "todo", std::nullopt, 1, "\u00E9clair"),
                  planItem("first", "step", "todo", std::nullopt, -1, "zzz")};
    auto page = PlanPage(plan, PlanScope::whole(), {}, {}, {}, monday, *calendarOf("UTC"));
    // Composed, "é" sorts after "f"; equal titles keep their stored order.
    EXPECT_EQ(idsOf(page.todo), (std::vector<std::string>{"first", "upper", "f", "decomposed", "composed"}));
}

TEST(PlanPage, APlanWithoutItemsStillListsChatsAndChecks) {
    Fixture f;
    f.plan.items.clear();
    auto page = f.page(PlanScope::whole(), *calendarOf("America/New_York"));
    EXPECT_EQ(page.count, PlanCount{});
    EXPECT_TRUE(page.working.empty() && page.todo.empty() && page.done.empty() && page.ideas.empty() &&
                page.problems.empty());
    EXPECT_FALSE(page.hasSteps());
    // No problem items are left, so the checks that are down are enough by themselves to make this
    // true. Once they are cleared below, it turns false.
    EXPECT_TRUE(page.hasProblems());
    EXPECT_EQ(page.chats.size(), 3u);
    f.checks.clear();
    EXPECT_FALSE(f.page(PlanScope::whole(), *calendarOf("America/New_York")).hasProblems());
}

TEST(PlanPage, FromTheChatState) {
    Fixture f;
    ChatState state;
    state.chats = f.chats;
    // Busy flags and the open message replace the fixture's hand-written list of chats at work, so
    // that list has to come out of the state itself.
    state.chats[1].busy = true;  // c1, asking
    state.chats[3].busy = true;  // c3
    Message open;
    open.id = "m";
    open.chatId = "c1";
    open.status = MessageStatus::running();
    open.updates.push_back(test::mustRead<AcpUpdate>(R"({"sessionUpdate":"_permission_request","requestId":"r"})"));
    state.threads["c1"] = {open};
    auto cal = calendarOf("America/New_York");
    auto fromState = PlanPage(f.plan, PlanScope::whole(), state, f.checks, monday, *cal);
    // The shorter constructor must give the same page as passing the state's chats and its chats
    // at work one by one.
    EXPECT_EQ(fromState, PlanPage(f.plan, PlanScope::whole(), state.chats, state.chatsAtWork(), f.checks, monday, *cal));
    EXPECT_EQ(fromState.chats[0].tasks[1].status, StatusWord::needsYou);
    EXPECT_EQ(fromState.chats[0].tasks[0].status, StatusWord::working);
}

TEST(PlanCheck, IsInProjectByItsPath) {
    struct Case {
        std::optional<std::string> path;
        std::string name;
        bool in;
    };
    // The name has to match a whole part of the path, case included, right after a folder spelt
    // exactly "Projects": "sit" does not match "site", nor does "site" match "site-old". A
    // trailing slash or a longer path below the project makes no difference, and an empty name
    // matches nothing.
    std::vector<Case> cases{
        {"/Users/me/Projects/site", "site", true},
        {"/Users/me/Projects/site", "sit", false},
        {"/Users/me/Projects/site/api/run.sh", "site", true},
        {"/Users/me/Projects/site-old/", "site-old", true},
        {"/Users/me/Projects/site-old/", "site", false},
        {"/Users/me/Projects/Site", "site", false},
        {"/Users/me/projects/site", "site", false},
        {"/Users/me/Projects/site/", "", false},
        {"/Projects/", "", false},
        {std::nullopt, "site", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isInProject(check("k", c.path, status::HubState::down), c.name), c.in)
            << c.path.value_or("(none)") << " in " << c.name;
}

TEST(PlanScope, ChatDaysAndScopesByValue) {
    EXPECT_EQ(PlanScope::part("a"), PlanScope::part("a"));
    EXPECT_FALSE(PlanScope::part("a") == PlanScope::part("b"));
    EXPECT_FALSE(PlanScope::whole() == PlanScope::unassigned());
    for (auto d : allChatDays) EXPECT_EQ(chatDayFromRaw(rawValue(d)), d);
    // The raw values are not the enumerators' own names, so "today" is refused even though
    // ChatDay::today exists.
    EXPECT_EQ(chatDayFromRaw("today"), std::nullopt);
    EXPECT_EQ(title(ChatDay::earlier), "Earlier");
}

}  // namespace
}  // namespace velto::kit
