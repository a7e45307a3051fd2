/*
 * Checks what a project's own page shows: its overview numbers and recent activity, the computers
 * busy on it, its checklist, its part chips and its headline. Builders make plan items, chats,
 * runs and files that belong to the project "site" unless told otherwise, so a test can add a
 * foreign one and see it ignored. The checklist tests lay changes held locally over a plan page,
 * and the headline tests take such a checklist together with the chats at work. Times are counted
 * from one fixed instant instead of the clock.
 */
#include "VeltoKit/projects/ProjectOverview.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "VeltoKit/projects/ProjectChecklist.h"
#include "VeltoKit/projects/ProjectHeadline.h"
#include "VeltoKit/projects/ShownChecklist.h"

namespace velto::kit {
namespace {

using platform::Date;
using platform::Duration;

// Passed in as the current time, so the tests at the exact edge of a time window give the same
// result on each run.
const Date now = Date{800'000'000};

PlanItem item(std::string id, const char* kind, const char* state, int64_t position, std::string title,
              std::optional<std::string> part = std::nullopt) {
    PlanItem i;
    i.id = std::move(id);
    i.project = "site";
    i.kind = PlanKind::fromRaw(kind);
    i.state = PlanState::fromRaw(state);
    i.position = position;
    i.title = std::move(title);
    i.part = std::move(part);
    return i;
}

Chat chat(std::string id, BotID bot = BotID::claude(), std::string title = "") {
    Chat c;
    c.id = std::move(id);
    c.bot = std::move(bot);
    c.title = std::move(title);
    c.project = "site";
    return c;
}

ActivityRun run(std::string id, Date queued, std::optional<Date> ended, std::string project = "site") {
    ActivityRun r;
    r.id = std::move(id);
    r.project = std::move(project);
    r.queuedAt = queued;
    r.endedAt = ended;
    return r;
}

BotFile file(std::string path, Date at, std::string project = "site") {
    BotFile f;
    f.path = std::move(path);
    f.project = std::move(project);
    f.at = at;
    return f;
}

TEST(ProjectOverview, CountsFilesInThirtyDaysAndOrdersRecent) {
    // 30 days of 86,400 seconds. The start belongs to the window: a.txt lies exactly on it and
    // counts, old.txt is one second earlier and does not.
    const Date windowStart = now - Duration(2'592'000);
    std::vector<BotFile> files{file("/a.txt", windowStart), file("/old.txt", windowStart - Duration(1)),
                               file("/b.txt", now - Duration(10)), file("/b.txt", now - Duration(20)),
                               file("/other.txt", now, "web")};
    // r-old has not ended, so it can be placed only by the time it was queued. It still appears
    // among the recent entries although it is far older than thirty days; the window holds back
    // old files, not old runs.
    std::vector<ActivityRun> runs{run("r-old", Date{1000}, std::nullopt), run("r1", now - Duration(100), now - Duration(10)),
                                  run("r-web", now, now, "web")};
    // A check belongs to the project when its path has the project id as a whole folder name.
    // Hence site and site/api match, but site-old does not, though it starts with the same
    // letters. The last check has a matching path but is not down.
    status::Check inside, below, prefix, outside;
    inside.name = "a", inside.path = "/Users/me/Projects/site", inside.state = status::HubState::down;
    below.name = "b", below.path = "/Users/me/Projects/site/api", below.state = status::HubState::down;
    prefix.name = "c", prefix.path = "/Users/me/Projects/site-old", prefix.state = status::HubState::down;
    outside.name = "d", outside.path = "/Users/me/Projects/site", outside.state = status::HubState::ok;
    Routine on, off, elsewhere;
    on.project = "site", on.enabled = true;
    off.project = "site";
    elsewhere.enabled = true;
    // The plan count has a total of 0, so the overview has no steps at all, even though its last
    // two numbers are not zero.
    ProjectOverview o("site", std::nullopt, std::nullopt, PlanCount{0, 0, 2, 1}, ProjectNow{{chat("c1")}, 1, 0},
                      {on, off, elsewhere}, runs, files, {inside, below, prefix, outside}, now, 10);
    // Without a project record the name is made from the id. With a record its name is taken even
    // when empty, as the next test shows.
    EXPECT_EQ(o.name, "Site");
    EXPECT_EQ(o.filesTouched, 2);  // a.txt and b.txt, once each
    EXPECT_EQ(o.routinesOn, 1);
    EXPECT_FALSE(o.steps);
    EXPECT_FALSE(o.lastCommit);
    std::vector<std::string> names;
    for (const auto& c : o.checksDown) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    std::vector<std::string> ids;
    for (const auto& r : o.recent) ids.push_back(r.id());
    // r1 and b.txt end at the same instant: "run:" sorts after "file:", so the run comes first.
    EXPECT_EQ(ids, (std::vector<std::string>{"run:r1", "file:/b.txt", "file:/b.txt", "file:/a.txt", "run:r-old"}));
    EXPECT_EQ(o.status(), StatusWord::working);
    std::vector<std::string> numbers;
    for (const auto& n : o.numbers()) numbers.push_back(n.id + "=" + n.value);
    // Asking is 0 and gets no entry, nor do the absent steps and commit.
    EXPECT_EQ(numbers, (std::vector<std::string>{"chats=1", "working=1", "routines=1", "files=2"}));

    // A limit of zero or less gives an empty list, although there are runs and files to show.
    for (int64_t limit : {0, -1})
        EXPECT_TRUE(ProjectOverview("site", std::nullopt, std::nullopt, std::nullopt, ProjectNow{}, {}, runs, files, {},
                                    now, limit)
                        .recent.empty());
    // An empty project id must not claim checks, whatever their path.
    EXPECT_TRUE(ProjectOverview("", std::nullopt, std::nullopt, std::nullopt, ProjectNow{}, {}, {}, {}, {inside}, now, 5)
                    .checksDown.empty());
}

TEST(ProjectOverview, TakesNameDescriptionAndCommitFromInfoAndProfile) {
    status::ProjectInfo info;
    // The profile's description is blank once trimmed, so the record's is used, trimmed as well.
    // The record's change date becomes the last commit.
    info.id = "site", info.name = "", info.description = "  From info \n", info.lastChanged = now - Duration(120);
    ProjectProfile blank;
    blank.description = " \n ";
    ProjectOverview o("site", info, blank, PlanCount{3, 8, 0, 0}, ProjectNow{{}, 0, 2}, {}, {}, {}, {}, now, 3);
    EXPECT_EQ(o.name, "");
    EXPECT_EQ(o.description, "From info");
    EXPECT_EQ(o.status(), StatusWord::needsYou);
    ASSERT_TRUE(o.lastCommit);
    auto numbers = o.numbers();
    EXPECT_EQ(numbers.front().value, "3 of 8");
    EXPECT_EQ(numbers[3].id, "asking");
    EXPECT_EQ(numbers.back().id, "commit");
}

TEST(ProjectComputers, NamesBusyComputersOnceInOrder) {
    auto on = [](std::string id, std::optional<std::string> machine) {
        Chat c = chat(std::move(id));
        c.machine = std::move(machine);
        return c;
    };
    // Ids 1 and 3 share a computer, which is named once. Chat 4 has an empty name and chat 5 none,
    // so both are skipped, zed is not among the ids at work, and "nope" matches no chat. The
    // result is sorted, not in chat order, where mini would come first.
    std::vector<Chat> chats{on("1", "mini"), on("2", "Air"), on("3", "mini"), on("4", ""), on("5", std::nullopt), on("6", "zed")};
    EXPECT_EQ(ProjectComputers::working(chats, {"1", "2", "3", "4", "5", "nope"}), (std::vector<std::string>{"Air", "mini"}));
    EXPECT_TRUE(ProjectComputers::working(chats, {}).empty());
    EXPECT_TRUE(ProjectComputers::working(chats, {"x"}).empty());
}

PlanPage pageOf(std::vector<PlanLine> working, std::vector<PlanLine> todo, std::vector<PlanItem> done) {
    PlanPage p;
    p.working = std::move(working);
    p.todo = std::move(todo);
    p.done = std::move(done);
    return p;
}

std::vector<std::string> ids(const std::vector<PlanLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.item.id);
    return out;
}

TEST(ProjectChecklist, SplitsByHeldStateAndChats) {
    // A chat on a to-do step moves it to the working list, but a step in review stays in review
    // even with a chat on it. Steps are ordered by position. a and z share position 3 and are then
    // ordered by title, where the capital Z comes before the small a.
    ChatOnStep onIt{chat("c"), false};
    PlanPage page = pageOf({PlanLine{item("w", "step", "working", 2, "w"), {}}},
                           {PlanLine{item("t-chat", "step", "todo", 1, "t"), {onIt}},
                            PlanLine{item("r-chat", "step", "review", 5, "r"), {onIt}},
                            PlanLine{item("a", "step", "todo", 3, "apple"), {}},
                            PlanLine{item("z", "step", "todo", 3, "Zebra"), {}}},
                           {item("d1", "step", "done", 9, "d1"), item("d2", "step", "done", 0, "d2")});
    page.problems = {PlanLine{item("p", "problem", "todo", 0, "p"), {}}};
    page.checksDown = {status::Check{}};
    page.count = PlanCount{2, 7, 0, 1};
    struct Case {
        std::map<std::string, PlanState> holding;
        std::vector<std::string> working, review, todo, done;
    };
    // A held state replaces the one on the page when the lists are split. A step held as done goes
    // to the to-do list, not to done: w moves there in the second case, and d1 leaves done for it
    // in the third. Its position still decides its place, so d2 at 0 comes first and d1 at 9 last.
    // A held id that is not on the page, such as "nothing", changes nothing.
    std::vector<Case> cases{
        {{}, {"t-chat", "w"}, {"r-chat"}, {"z", "a"}, {"d1", "d2"}},
        {{{"w", PlanState::done()}}, {"t-chat"}, {"r-chat"}, {"w", "z", "a"}, {"d1", "d2"}},
        {{{"d2", PlanState::todo()}, {"d1", PlanState::done()}}, {"t-chat", "w"}, {"r-chat"}, {"d2", "z", "a", "d1"}, {}},
        {{{"t-chat", PlanState::review()}, {"nothing", PlanState::working()}}, {"w"}, {"t-chat", "r-chat"}, {"z", "a"},
         {"d1", "d2"}},
    };
    for (const auto& c : cases) {
        ProjectChecklist list(page, c.holding);
        EXPECT_EQ(ids(list.working), c.working);
        EXPECT_EQ(ids(list.review), c.review);
        EXPECT_EQ(ids(list.todo), c.todo);
        std::vector<std::string> done;
        for (const auto& d : list.done) done.push_back(d.id);
        EXPECT_EQ(done, c.done);
    }
    ProjectChecklist list(page, {});
    EXPECT_EQ(list.activity(), "2 working now, 1 to look at");
    // One problem line and one check that is down add up to two.
    EXPECT_EQ(list.counts().at("problems"), 2);
    EXPECT_EQ(list.counts().at("steps"), 7);
    EXPECT_EQ(list.counts().at("stepsDone"), 2);
    EXPECT_EQ(ProjectChecklist(PlanPage{}, {}).activity(), std::nullopt);
}

TEST(PartChip, OneChipPerPartAndTheWholeProjectOnlyWithSteps) {
    ProjectPlan plan;
    plan.project = "site";
    plan.parts = {{"p1", "Front"}, {"p2", "Empty"}};
    // The second step names a part that the plan does not list, so it counts towards the whole
    // project chip instead of vanishing. The idea is not a step and is not counted. That chip's
    // total is therefore 1, not the number of all steps.
    plan.items = {item("1", "step", "done", 0, "a", "p1"), item("2", "step", "todo", 0, "b", "ghost"),
                  item("3", "idea", "todo", 0, "c")};
    auto chips = PartChip::all(plan);
    ASSERT_EQ(chips.size(), 3u);
    EXPECT_EQ(chips[1].count.total, 0);
    EXPECT_EQ(chips[2].id, "*whole");
    EXPECT_EQ(chips[2].count.total, 1);
    plan.items.erase(plan.items.begin() + 1);  // only an idea is left without a part
    EXPECT_EQ(PartChip::all(plan).size(), 2u);

    // A part listed twice counts its items on both chips.
    plan.parts.push_back({"p1", "Front again"});
    plan.items.push_back(item("4", "step", "todo", 0, "d", "p1"));
    std::vector<std::pair<std::string, std::int64_t>> totals;
    for (const auto& chip : PartChip::all(plan)) totals.emplace_back(chip.name, chip.count.total);
    EXPECT_EQ(totals, (std::vector<std::pair<std::string, std::int64_t>>{{"Front", 2}, {"Empty", 0}, {"Front again", 2}}));
}

TEST(ShownChecklist, PutsHeldItemsInPlace) {
    ProjectPlan plan;
    plan.project = "site";
    plan.parts = {{"p1", "Front"}};
    ChatOnStep onIt{chat("c"), false};
    PlanPage page = pageOf({PlanLine{item("w", "step", "working", 4, "w"), {}}},
                           {PlanLine{item("t", "step", "todo", 2, "t"), {onIt}}, PlanLine{item("u", "step", "todo", 1, "u"), {}}},
                           {item("d", "step", "done", 0, "d")});
    page.ideas = {item("i", "idea", "todo", 0, "i")};
    // Sets the project anew, so that one case can hold an item of another project under an id that
    // is also on this page.
    auto held = [](PlanItem i, std::string project = "site") {
        i.project = std::move(project);
        return i;
    };
    auto doneNow = [](PlanItem i) {
        i.doneAt = now;
        return i;
    };
    struct Case {
        std::string name;
        PlanScope scope;
        std::vector<PlanItem> held;
        std::vector<std::string> working, todo, done;
    };
    // Without held items the page reads t and w working, u to do, d done. A held item counts only
    // if it belongs to the plan's project and to the scope: w has no part, so the scope of p1
    // ignores it. Unlike in ProjectChecklist, a step held as done goes straight to the done list.
    // A dropped one disappears. t keeps the chats it has on the page and so stays in working, and
    // n, which the page lacks, is added at its position ahead of u.
    std::vector<Case> cases{
        {"another project", PlanScope::whole(), {held(item("w", "step", "done", 4, "w"), "web")}, {"t", "w"}, {"u"}, {"d"}},
        {"out of scope", PlanScope::part("p1"), {held(item("w", "step", "done", 4, "w"))}, {"t", "w"}, {"u"}, {"d"}},
        {"now done", PlanScope::whole(), {doneNow(item("w", "step", "done", 4, "w"))}, {"t"}, {"u"}, {"w", "d"}},
        {"now dropped", PlanScope::whole(), {held(item("w", "step", "dropped", 4, "w"))}, {"t"}, {"u"}, {"d"}},
        {"a to-do with chats", PlanScope::whole(), {held(item("t", "step", "todo", 2, "t"))}, {"t", "w"}, {"u"}, {"d"}},
        {"not on the page", PlanScope::unassigned(), {held(item("n", "step", "todo", 0, "n"))}, {"t", "w"}, {"n", "u"}, {"d"}},
    };
    for (const auto& c : cases) {
        ShownChecklist list(page, plan, c.scope, c.held);
        auto lineIds = [](const std::vector<ShownLine>& l) {
            std::vector<std::string> out;
            for (const auto& x : l) out.push_back(x.item.id);
            return out;
        };
        EXPECT_EQ(lineIds(list.working), c.working) << c.name;
        EXPECT_EQ(lineIds(list.todo), c.todo) << c.name;
        std::vector<std::string> done;
        for (const auto& d : list.done) done.push_back(d.id);
        EXPECT_EQ(done, c.done) << c.name;
    }
    ShownChecklist plain(page, plan, PlanScope::whole(), {});
    // Ideas and done items count as contained too, not just the lines in the working and to-do
    // lists.
    EXPECT_TRUE(plain.contains("i"));
    EXPECT_TRUE(plain.contains("d"));
    EXPECT_FALSE(plain.contains("x"));
}

// One row of the headline table. The rows are filled by position, so the order of the fields must
// match them.
struct HeadlineCase {
    std::string name;
    std::vector<ChatAtWork> atWork;
    int64_t asking = 0;
    std::vector<InboxRow> asks;
    std::optional<PlanCount> count;
    bool planProblem = false;
    std::string line;
    std::optional<std::string> status;
    std::optional<int64_t> percent;
};

// 23 of 40 is 57.5 and rounds to 58. The huge counts rule out computing done * 100 in 64 bits:
// 10^17 * 100 is 10^19, past the largest value of about 9.2 * 10^18. Done below zero gives 0, and
// a negative total gives no percent at all.
TEST(ProjectHeadline, PercentIsWithinZeroAndHundredForAnyCounts) {
    struct Case {
        PlanCount count;
        std::optional<int64_t> percent;
    } cases[] = {
        {{-5, 10, 0, 0}, 0},
        {{23, 40, 0, 0}, 58},
        {{100'000'000'000'000'000, 300'000'000'000'000'000, 0, 0}, 33},
        {{INT64_MAX / 2, INT64_MAX, 0, 0}, 50},
        {{INT64_MAX - 1, INT64_MAX, 0, 0}, 100},
        {{INT64_MIN, INT64_MAX, 0, 0}, 0},
        {{5, -1, 0, 0}, std::nullopt},
    };
    ShownChecklist empty;
    for (const auto& c : cases) {
        ProjectHeadline h("Site", empty, {}, {}, [](const BotID& b) { return b.rawValue(); }, 0, {}, c.count, false, "");
        EXPECT_EQ(h.percent, c.percent) << c.count.done << " of " << c.count.total;
    }
}

TEST(ProjectHeadline, FollowsItsRulesInOrder) {
    icu::Locale::setDefault(icu::Locale("en_US"), *std::make_unique<UErrorCode>(U_ZERO_ERROR));
    auto at = [](std::string id, BotID bot, std::optional<std::string> question, std::string title = "") {
        return ChatAtWork{chat(std::move(id), std::move(bot), std::move(title)), std::nullopt, std::move(question)};
    };
    auto ask = [](std::string plain, std::string why) {
        InboxRow r;
        r.plain = std::move(plain);
        r.why = std::move(why);
        return r;
    };
    ShownChecklist empty;
    // The first rule that applies sets the line: a question from a chat, an ask from the inbox,
    // bots at work, then the state of the plan. Hermes is not in the list of bots passed below, so
    // its question is passed over, and Claude's empty one gets a general wording. An ask loses the
    // leading "Site: ", and if nothing is left its reason is shown. The status is found
    // separately: the first case shows a question but says Working, since Codex is at work without
    // one. Work also goes before Done, even at 4 of 4.
    std::vector<HeadlineCase> cases{
        {"empty question", {at("1", BotID::codex(), std::nullopt), at("2", BotID::claude(), ""), at("3", BotID::hermes(), "Why?")},
         0, {}, PlanCount{1, 4, 0, 0}, false, "Claude has a question", "Working", 25},
        {"asking chat is not working", {at("1", BotID::claude(), "Which?")}, 1, {}, std::nullopt, false, "Which?", "Asking", std::nullopt},
        {"ask without words", {}, 1, {ask("Site: ", "Needs a key")}, std::nullopt, false, "Needs a key", "Asking", std::nullopt},
        {"ask with the name", {}, 1, {ask("Site: Pick a font", "w")}, std::nullopt, false, "Pick a font", "Asking", std::nullopt},
        {"two bots", {at("1", BotID::codex(), std::nullopt), at("2", BotID::claude(), std::nullopt)}, 0, {},
         PlanCount{4, 4, 0, 0}, false, "Claude and Codex are working", "Working", 100},
        {"one bot on a chat", {at("1", BotID::claude(), std::nullopt, "Fix the header")}, 0, {}, PlanCount{23, 40, 0, 0},
         false, "Claude is working on Fix the header", "Working", 58},
        {"all done", {}, 0, {}, PlanCount{5, 4, 0, 0}, false, "Every step is done", "Done", 100},
        {"reading", {}, 0, {}, std::nullopt, false, "Reading the plan\u2026", std::nullopt, std::nullopt},
        {"plan problem", {}, 0, {}, std::nullopt, true, "", std::nullopt, std::nullopt},
        {"no steps", {}, 0, {}, PlanCount{0, 0, 1, 0}, false, "Nothing planned", std::nullopt, std::nullopt},
        {"one to go", {}, 0, {}, PlanCount{3, 4, 0, 0}, false, "1 step to go", std::nullopt, 75},
        {"two to go", {}, 0, {}, PlanCount{2, 4, 0, 0}, false, "2 steps to go", std::nullopt, 50},
    };
    // Raises the first letter by ASCII arithmetic, so it needs a name that is not empty and starts
    // with a small letter.
    auto name = [](const BotID& b) {
        std::string n = b.rawValue();
        n[0] = static_cast<char>(n[0] - 'a' + 'A');
        return n;
    };
    for (const auto& c : cases) {
        ProjectHeadline h("Site", empty, c.atWork, {BotID::claude(), BotID::codex()}, name, c.asking, c.asks, c.count,
                          c.planProblem, "Nothing planned");
        EXPECT_EQ(h.line, c.line) << c.name;
        EXPECT_EQ(h.status, c.status) << c.name;
        EXPECT_EQ(h.percent, c.percent) << c.name;
    }
}

TEST(ProjectHeadline, LiveLinesBlocksAndNextStepsComeFromTheChecklist) {
    // The flag tells whether the chat on the step is asking. Such a chat does not count as
    // working, so its step's live line is not used.
    ChatOnStep working{chat("1"), false}, asking{chat("2"), true};
    auto live = [](PlanItem i) {
        i.liveLine = "writing " + i.id;
        return i;
    };
    ShownChecklist list;
    // Three steps have a live line, but one alone may speak: r is in review and the chat on a is
    // asking, which leaves b.
    list.review = {ShownLine{live(item("r", "step", "review", 0, "r")), {working}}};
    list.todo = {ShownLine{live(item("a", "step", "todo", 0, "a")), {asking}}, ShownLine{live(item("b", "step", "todo", 1, "b")), {working}}};
    auto name = [](const BotID&) { return std::string("Claude"); };
    std::vector<ChatAtWork> one{ChatAtWork{chat("1", BotID::claude(), "Fix"), std::nullopt, std::nullopt}};
    EXPECT_EQ(ProjectHeadline("Site", list, one, {BotID::claude()}, name, 0, {}, PlanCount{0, 3, 0, 0}, false, "").line,
              "Claude: writing b");
    // Now no to-do step has a working chat, so the headline falls back to the title of the chat.
    list.todo[1].atWork = {asking};
    EXPECT_EQ(ProjectHeadline("Site", list, one, {BotID::claude()}, name, 0, {}, PlanCount{0, 3, 0, 0}, false, "").line,
              "Claude is working on Fix");
    // A bot not in the list shows no bot, so the later rules speak.
    auto blocked = item("k", "step", "todo", 0, "k");
    // Being blocked goes before the next step: k is last in the list, yet its reason is shown
    // instead of a.
    blocked.blocked = Blocked{"Waits on a key", {}, std::nullopt, {}};
    list.todo.push_back(ShownLine{blocked, {}});
    EXPECT_EQ(ProjectHeadline("Site", list, one, {BotID::codex()}, name, 0, {}, PlanCount{0, 3, 0, 0}, false, "").line,
              "Blocked: Waits on a key");
    list.todo.pop_back();
    // With no chat and nothing blocked, the first to-do step is announced by its title.
    EXPECT_EQ(ProjectHeadline("Site", list, {}, {}, name, 0, {}, PlanCount{0, 3, 0, 0}, false, "").line, "Next: a");
}

}  // namespace
}  // namespace velto::kit
