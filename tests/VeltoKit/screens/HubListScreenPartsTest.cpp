// Snapshot parts of the hub-list screens over readers that are loading, failed and read.

#include "VeltoKit/screens/HubListScreenParts.h"

#include <gtest/gtest.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/Task.h"
#include "VeltoKit/modules/MoneyReply.h"
#include "VeltoKit/plans/PlanCount.h"
#include "VeltoKit/routines/AutomaticJobs.h"
#include "VeltoKit/routines/HermesCronList.h"
#include "VeltoKit/routines/RoutineList.h"
#include "VeltoKit/status/PlanUsage.h"
#include "VeltoKit/status/Status.h"
#include "VeltoKit/worklog/ActivityRun.h"
#include "VeltoKit/worklog/BotFile.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using namespace std::chrono_literals;
using Counts = std::map<std::string, std::int64_t>;
using Texts = std::vector<std::string>;

// What a test can ask of a reader. ListRig::reader turns each one into a starting value and, for
// failed and stale, one refresh that fails.
enum class Read { loading, failed, read, stale };

// The order of the members matters: the clock is built on the loop, and the context on both. Tests
// declare the rig before their readers, so the readers go first when a test ends.
struct ListRig {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date::fromUnix(1'772'366'400)};  // 2026-03-01 12:00 UTC
    HubReaderContext context{loop, clock};

    // Loading holds nothing; failed fails its first read; stale holds the value and then fails a read.
    template <class T>
    std::shared_ptr<HubReader<T>> reader(Read how, T value) {
        const bool fails = how == Read::failed || how == Read::stale;
        auto made = HubReader<T>::make(
            context, 30s, how == Read::read || how == Read::stale ? std::optional<T>(value) : std::nullopt,
            [fails, value]() -> asio::awaitable<platform::Result<T, HubFailure>> {
                // The coroutine reads fails and value through the lambda object, not from copies
                // of its own, so that object has to outlive the read.
                if (fails) co_return HubFailure(HubError::server("Nope"));
                co_return value;
            });
        // Only the failing kinds are refreshed. A loading reader would pick up its value from a
        // refresh and stop being a loading one, and a read one already starts with its value.
        if (fails) {
            auto task = platform::spawn(loop, made->refresh());
            // Spawning only starts the work; running the loop until it is idle lets the failure
            // land before the test looks at the reader.
            loop.runUntilIdle();
        }
        return made;
    }
    // Gives no text or one, in the shape the screen parts return, so tests can compare against the
    // reader's own problem without spelling out its wording.
    template <class T>
    Texts problemOf(const HubReader<T>& r) {
        return r.state().problem() ? Texts{r.state().problem()->title} : Texts{};
    }
};

// The mix is what later counts rest on: one of two machines is not ok, and one of two add-ons is
// incomplete. The auto-allow list stays empty, so a test that needs an entry has to add it.
status::Status someStatus() {
    status::Status s;
    status::Machine up;
    up.id = "studio";
    up.label = "Studio";
    up.state = status::HubState::ok;
    up.passing = 3;
    up.total = 4;
    // A copy, so "mini" also has 3 of 4 checks passing although it is down; the test that opens it
    // expects those numbers.
    status::Machine down = up;
    down.id = "mini";
    down.label = "Mini";
    down.state = status::HubState::down;
    s.machines = {up, down};
    status::AddOn full, part;
    full.name = "Lint";
    full.kind = "skill";
    part.name = "Mail";
    part.kind = "connector";
    // One missing bot is enough for the add-on to be counted as not complete.
    part.missing = {"codex"};
    s.addOns = {full, part};
    s.projects = {status::ProjectInfo{"web", "Web site", "", std::nullopt, std::nullopt, false}};
    return s;
}

// Holds the screen parts to one contract: loading, failed and read readers give the loading, error
// and ready states, and the texts returned are exactly the main reader's problem. Readers that
// hold a value and then fail are left to the tests of routines and activity.
TEST(HubListScreenParts, EveryMemberOnLoadingFailedAndRead) {
    ListRig rig;
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createTimeZone("UTC"), icu::Locale("en_US"), status);
    const icu::Locale locale("en_US");
    auto name = [](const BotID& b) { return b.rawValue(); };
    Inbox inboxValue;
    // One blank row goes into each of these lists, so ready is checked with something to show.
    inboxValue.rows.resize(1);
    std::vector<TaskItem> taskValue(1);
    RoutineList routineValue;
    routineValue.routines.resize(1);
    MoneyReply moneyValue;
    moneyValue.snapshot.accounts.resize(1);
    std::vector<ActivityRun> runs(1);
    std::vector<BotFile> files(1);
    AutomaticJobs jobsValue;
    jobsValue.jobs.resize(1);
    PlanUsage usageValue;
    usageValue.accounts.resize(1);
    const ChatState chats;

    using Member = std::function<Texts(Read, ScreenSnapshot&, Texts&)>;
    // Each entry builds its own reader, writes that reader's problem into the last argument and
    // returns the part's texts. The lambdas capture the locals above by reference, so they can be
    // called only within this test.
    const std::vector<std::pair<std::string, Member>> members{
        {"inbox", [&](Read how, ScreenSnapshot& s, Texts& p) { auto r = rig.reader(how, inboxValue); p = rig.problemOf(*r);
             return ScreenParts::inbox(*r, {}, chats, s); }},
        {"tasks", [&](Read how, ScreenSnapshot& s, Texts& p) { auto r = rig.reader(how, taskValue); p = rig.problemOf(*r);
             return ScreenParts::tasks(*r, std::nullopt, std::nullopt, s); }},
        {"projects", [&](Read how, ScreenSnapshot& s, Texts& p) { auto r = rig.reader(how, someStatus()); p = rig.problemOf(*r);
             // The plans reader fails in each round, while only the status reader's problem is
             // expected: missing plan counts must neither add a text nor spoil the ready state.
             auto plans = rig.reader(Read::failed, std::vector<ProjectProgress>{});
             return ScreenParts::projects(*r, *plans, std::nullopt, s); }},
        {"routines", [&](Read how, ScreenSnapshot& s, Texts& p) { auto r = rig.reader(how, routineValue); p = rig.problemOf(*r);
             // An empty list that was read well, so Hermes adds neither a job nor a problem and
             // the result depends on the routines reader alone.
             auto hermes = rig.reader(Read::read, HermesCronList{});
             return ScreenParts::routines(*r, *hermes, std::nullopt, std::nullopt, s); }},
        {"machines", [&](Read how, ScreenSnapshot& s, Texts& p) { auto r = rig.reader(how, someStatus()); p = rig.problemOf(*r);
             return ScreenParts::machines(*r, std::nullopt, s); }},
        {"money", [&](Read how, ScreenSnapshot& s, Texts& p) { auto r = rig.reader(how, moneyValue); p = rig.problemOf(*r);
             return ScreenParts::money(*r, s); }},
        {"activity", [&](Read how, ScreenSnapshot& s, Texts& p) { auto r = rig.reader(how, runs); p = rig.problemOf(*r);
             return ScreenParts::activity(*r, s); }},
        {"files", [&](Read how, ScreenSnapshot& s, Texts& p) { auto r = rig.reader(how, files); p = rig.problemOf(*r);
             return ScreenParts::files(*r, s); }},
        {"addOns", [&](Read how, ScreenSnapshot& s, Texts& p) { auto r = rig.reader(how, someStatus()); p = rig.problemOf(*r);
             return ScreenParts::addOns(*r, s); }},
        {"autoAllow", [&](Read how, ScreenSnapshot& s, Texts& p) {
             auto value = someStatus();
             // The shared status has no auto-allow entries, so one is added to a copy.
             value.autoAllow.resize(1);
             auto r = rig.reader(how, value); p = rig.problemOf(*r);
             return ScreenParts::autoAllow(*r, rig.clock.now(), calendar, s); }},
        {"automaticJobs", [&](Read how, ScreenSnapshot& s, Texts& p) { auto r = rig.reader(how, jobsValue); p = rig.problemOf(*r);
             return ScreenParts::automaticJobs(*r, s); }},
        {"usage", [&](Read how, ScreenSnapshot& s, Texts& p) { auto r = rig.reader(how, usageValue); p = rig.problemOf(*r);
             return ScreenParts::usage(*r, rig.clock.now(), name, calendar, locale, s); }},
    };
    for (const auto& [what, member] : members) {
        for (Read how : {Read::loading, Read::failed, Read::read}) {
            // A fresh snapshot for each round, so a state left by the round before can't pass for
            // one that was set.
            ScreenSnapshot snap;
            Texts problem;
            const Texts texts = member(how, snap, problem);
            const ScreenState expected = how == Read::loading  ? ScreenState::loading
                                         : how == Read::failed ? ScreenState::error
                                                               : ScreenState::ready;
            EXPECT_EQ(snap.state, expected) << what << " " << int(how);
            // For loading and read the problem is empty, so this also checks that no text is
            // returned.
            EXPECT_EQ(texts, problem) << what << " " << int(how);
            // Without this a failed reader with no problem and a part with no texts would be
            // equal, and the line above would pass for nothing.
            if (how == Read::failed) EXPECT_FALSE(problem.empty()) << what;
        }
    }
}

// The last argument is how many chats the task has; they share the id "c", as only their number is
// counted.
TaskItem taskOf(std::string id, std::string title, TaskShown shown, std::size_t chats = 0) {
    TaskItem t;
    t.id = std::move(id);
    t.title = std::move(title);
    t.shown = shown;
    t.chats.resize(chats, "c");
    return t;
}

// Each case starts from a snapshot that already has a title, counts and a visible row, so
// "before", the old count and "x" in the table mean the part left them alone.
TEST(HubListScreenParts, Tasks) {
    ListRig rig;
    const std::vector<TaskItem> list{taskOf("t1", "Write", TaskShown::todo(), 2), taskOf("t2", "Check", TaskShown::review()),
                                     taskOf("t3", "Gone", TaskShown::dropped())};
    // The counts cover the whole list even when one column is shown. The dropped task is in the 3
    // but has no count of its own, so the columns add up to 2.
    const Counts allCounts{{"tasks", 3}, {"todo", 1}, {"working", 0}, {"review", 1}, {"done", 0}};
    struct Case {
        std::string what;
        Read how;
        std::optional<TaskShown> shown;
        std::optional<std::string> open;
        ScreenState state;
        std::optional<std::string> item;
        std::string title;
        Counts counts;
        Texts visible;
        bool notFound;
    };
    const Counts old{{"old", 1}};
    // An open task sets the item whether or not it is found. While loading it isn't called missing
    // yet; once the read has failed or the list lacks it, it is. For a column, the raw text
    // becomes the item, so "later" is kept while its title falls back to "To do", and a column
    // with no rows clears the visible list.
    const std::vector<Case> cases{
        {"open while loading", Read::loading, std::nullopt, "t1", ScreenState::loading, "t1", "before", old, {"x"}, false},
        {"open, not in the list", Read::read, std::nullopt, "t9", ScreenState::error, "t9", "before", old, {"x"}, true},
        {"open and found", Read::read, std::nullopt, "t1", ScreenState::ready, "t1", "Write", {{"chats", 2}}, {"x"}, false},
        {"open while failed", Read::failed, std::nullopt, "t1", ScreenState::error, "t1", "before", old, {"x"}, true},
        {"all", Read::read, std::nullopt, std::nullopt, ScreenState::ready, std::nullopt, "before", allCounts,
         {"Write", "Check", "Gone"}, false},
        {"review", Read::read, TaskShown::review(), std::nullopt, ScreenState::ready, "review", "Waiting on you",
         allCounts, {"Check"}, false},
        {"dropped", Read::read, TaskShown::dropped(), std::nullopt, ScreenState::ready, "dropped", "Stopped",
         allCounts, {}, false},
        {"an unknown column", Read::read, TaskShown::fromRaw("later"), std::nullopt, ScreenState::ready, "later",
         "To do", allCounts, {}, false},
    };
    for (const auto& c : cases) {
        auto reader = rig.reader(c.how, list);
        ScreenSnapshot snap;
        snap.title = "before";
        snap.counts = old;
        snap.visible = {"x"};
        const Texts texts = ScreenParts::tasks(*reader, c.shown, c.open, snap);
        EXPECT_EQ(snap.state, c.state) << c.what;
        EXPECT_EQ(snap.item, c.item) << c.what;
        EXPECT_EQ(snap.title, c.title) << c.what;
        EXPECT_EQ(snap.counts, c.counts) << c.what;
        EXPECT_EQ(snap.visible, c.visible) << c.what;
        // Only the last text is looked at, because on a failed read the reader's own problem may
        // come before it.
        EXPECT_EQ(!texts.empty() && texts.back() == "Task not found", c.notFound) << c.what;
    }
}

TEST(HubListScreenParts, Routines) {
    ListRig rig;
    RoutineList many;
    // One more than the 30 rows the snapshot takes, so both the cut and the lack of room for
    // Hermes jobs can be seen.
    for (int i = 0; i < 31; ++i) {
        Routine r;
        r.id = "r" + std::to_string(i);
        r.name = "Routine " + std::to_string(i);
        many.routines.push_back(r);
    }
    // The two jobs test the fallbacks. The first has no profile and gets "default" in its id; the
    // second has no machine, which leaves an empty part before the first slash, and no name, so
    // its id "b" is shown.
    auto jobs = test::mustRead<HermesCronList>(R"({"jobs":[{"id":"a","machine":"studio","name":"Disk"},{"id":"b","profile":"work"}]})");
    auto hermes = rig.reader(Read::read, jobs);

    ScreenSnapshot full;
    ScreenParts::routines(*rig.reader(Read::read, many), *hermes, std::nullopt, std::nullopt, full);
    // Counts are taken before the cut: 31 routines and 2 jobs, though just 30 ids follow.
    EXPECT_EQ(full.counts, (Counts{{"routines", 31}, {"hermesJobs", 2}}));
    EXPECT_EQ(full.ids.size(), 30u);
    EXPECT_EQ(full.ids.back(), "r29") << "no row left for Hermes jobs";

    // With no routines the jobs still make the screen ready, and they are listed as
    // machine/profile/id.
    ScreenSnapshot onlyJobs;
    EXPECT_TRUE(ScreenParts::routines(*rig.reader(Read::read, RoutineList{}), *hermes, std::nullopt, std::nullopt, onlyJobs).empty());
    EXPECT_EQ(onlyJobs.state, ScreenState::ready);
    EXPECT_EQ(onlyJobs.ids, (Texts{"studio/default/a", "/work/b"}));
    EXPECT_EQ(onlyJobs.visible, (Texts{"Disk", "b"}));

    auto failing = rig.reader(Read::failed, HermesCronList{});
    // This reader holds an empty list and a failed refresh. With the Hermes read failing too there
    // is nothing to show, so the state is error although a routines value is held.
    auto staleRoutines = rig.reader(Read::stale, RoutineList{});
    ScreenSnapshot broken;
    const Texts texts = ScreenParts::routines(*staleRoutines, *failing, std::nullopt, std::nullopt, broken);
    EXPECT_EQ(broken.state, ScreenState::error);
    Texts expected = rig.problemOf(*staleRoutines);
    // The routines problem comes first, then the one from Hermes. Using at(0) makes a missing
    // problem fail the test instead of reading past the end.
    expected.push_back(rig.problemOf(*failing).at(0));
    EXPECT_EQ(texts, expected);

    ScreenSnapshot open;
    // Both a routine and a job are asked for, and the routine wins the title.
    ScreenParts::routines(*rig.reader(Read::read, many), *hermes, "r3", "studio/default/a", open);
    EXPECT_EQ(open.title, "Routine 3");
    // The same snapshot is used again, so the title has to be replaced even for an id that isn't
    // found; the general word "Routine" is used, and the id stays as the item.
    ScreenParts::routines(*rig.reader(Read::read, many), *hermes, "nope", std::nullopt, open);
    EXPECT_EQ(open.item, "nope");
    EXPECT_EQ(open.title, "Routine");
    ScreenParts::routines(*rig.reader(Read::read, many), *hermes, std::nullopt, "studio/default/a", open);
    EXPECT_EQ(open.title, "Disk");
    ScreenParts::routines(*rig.reader(Read::read, many), *hermes, std::nullopt, "x/y/z", open);
    EXPECT_EQ(open.title, "Hermes job");
    EXPECT_EQ(open.state, ScreenState::ready) << "a missing one is no error";
}

TEST(HubListScreenParts, MachinesProjectsAddOnsAndMoney) {
    ListRig rig;
    auto status = rig.reader(Read::read, someStatus());
    ScreenSnapshot snap;
    // Set beforehand to show that asking for an unknown machine leaves the item alone and gives
    // the whole list instead.
    snap.item = "kept";
    ScreenParts::machines(*status, "nowhere", snap);
    EXPECT_EQ(snap.item, "kept");
    EXPECT_EQ(snap.counts, (Counts{{"machines", 2}, {"notOk", 1}}));
    EXPECT_EQ(snap.ids, (Texts{"studio", "mini"}));
    // Opening a known machine replaces the list's counts with that machine's checks, so "machines"
    // and "notOk" must be gone.
    ScreenParts::machines(*status, "mini", snap);
    EXPECT_EQ(snap.item, "mini");
    EXPECT_EQ(snap.title, "Mini");
    EXPECT_EQ(snap.counts, (Counts{{"passing", 3}, {"total", 4}}));

    ProjectProgress web;
    web.project = "web";
    // Four different numbers, so a count filed under the wrong name would show: 2 of 5 steps done,
    // 1 idea, 0 problems.
    web.count = PlanCount{2, 5, 1, 0};
    auto plans = rig.reader(Read::read, std::vector<ProjectProgress>{web});
    ScreenSnapshot project;
    ScreenParts::projects(*status, *plans, "web", project);
    EXPECT_EQ(project.title, "Web site");
    EXPECT_EQ(project.counts, (Counts{{"steps", 5}, {"stepsDone", 2}, {"ideas", 1}, {"problems", 0}}));
    // An unknown project gets its raw id as the title, and the counts from the call before stay.
    ScreenParts::projects(*status, *plans, "other", project);
    EXPECT_EQ(project.title, "other");
    EXPECT_EQ(project.counts["steps"], 5) << "left as it was";

    ScreenSnapshot addOns;
    ScreenParts::addOns(*status, addOns);
    EXPECT_EQ(addOns.counts, (Counts{{"addOns", 2}, {"notComplete", 1}}));
    // The id joins kind and name, which keeps a skill and a connector of the same name apart.
    EXPECT_EQ(addOns.ids, (Texts{"skill:Lint", "connector:Mail"}));

    ScreenSnapshot money;
    // A reader that holds nothing must not turn counts into zeros, which would look like a real
    // answer of no accounts.
    money.counts = {{"old", 1}};
    ScreenParts::money(*rig.reader(Read::loading, MoneyReply{}), money);
    EXPECT_EQ(money.counts, (Counts{{"old", 1}}));
    MoneyReply reply;
    reply.snapshot.accounts.resize(2);
    // The bills are counted from the due calendar, with 3 entries against 2 accounts so the two
    // can't be mixed up.
    reply.snapshot.dueCalendar.resize(3);
    ScreenParts::money(*rig.reader(Read::read, reply), money);
    EXPECT_EQ(money.counts, (Counts{{"accounts", 2}, {"bills", 3}}));
}

// After the kind comes the task's title, else the chat's, else the project. Task "t9" isn't in the
// list, so its row falls to the chat "Site launch"; chat "c9" is unknown, so its row falls to
// "web".
TEST(HubListScreenParts, InboxLines) {
    ListRig rig;
    Inbox inbox;
    auto row = [](InboxKind kind, std::optional<std::string> task, std::optional<std::string> chat,
                  std::optional<std::string> project) {
        InboxRow r;
        r.kind = kind;
        r.taskId = std::move(task);
        r.chatId = std::move(chat);
        r.project = std::move(project);
        return r;
    };
    inbox.rows = {row(InboxKind::question, "t9", "c1", "web"), row(InboxKind::review, "t1", "c1", std::nullopt),
                  row(InboxKind::failed, std::nullopt, "c9", "web"), row(InboxKind::other, std::nullopt, std::nullopt, std::nullopt)};
    ChatState chats;
    Chat chat;
    chat.id = "c1";
    chat.title = "Site launch";
    chats.chats = {chat};
    ScreenSnapshot snap;
    snap.ids = {"kept"};
    // Task "t1" is found with an empty title, and the row stops there instead of going on to the
    // chat's title. The line then ends at the dot, with no space after it.
    ScreenParts::inbox(*rig.reader(Read::read, inbox), {taskOf("t1", "", TaskShown::todo())}, chats, snap);
    EXPECT_EQ(snap.counts, (Counts{{"rows", 4}}));
    EXPECT_EQ(snap.visible, (Texts{"question \u00B7 Site launch", "review \u00B7", "failed \u00B7 web", "other \u00B7"}));
    EXPECT_EQ(snap.ids, Texts{"kept"});
}

// A failed refresh over held runs keeps the screen ready and still reports the problem. File rows
// show the last part of their path.
TEST(HubListScreenParts, ActivityAndFiles) {
    ListRig rig;
    std::vector<ActivityRun> runs(3);
    runs[0].chatID = "c1";
    runs[0].chatTitle = "Site";
    runs[0].outcome = RunOutcome::failed;
    // The line break is there to show that the detail is returned whole. The second failed run has
    // no detail, so it is counted but adds no text.
    runs[0].detail = "Out of disk.\nReally.";
    runs[1].chatID = "c2";
    runs[1].chatTitle = "Mail";
    runs[1].outcome = RunOutcome::failed;
    runs[2].chatID = "c3";
    runs[2].chatTitle = "Notes";
    runs[2].outcome = RunOutcome::done;
    auto reader = rig.reader(Read::stale, runs);
    ScreenSnapshot snap;
    const Texts texts = ScreenParts::activity(*reader, snap);
    Texts expected = rig.problemOf(*reader);
    ASSERT_EQ(expected.size(), 1u);
    // The reader's problem comes first, then the failed run's detail.
    expected.push_back("Out of disk.\nReally.");
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(snap.state, ScreenState::ready);
    EXPECT_EQ(snap.counts, (Counts{{"runs", 3}, {"failed", 2}}));
    EXPECT_EQ(snap.visible, (Texts{"Failed \u00B7 Site", "Failed \u00B7 Mail", "Done \u00B7 Notes"}));

    std::vector<BotFile> files;
    // Slashes at the end are passed over, so "a/b/" gives "b". A path of slashes only has no last
    // part and is shown whole, and an empty path gets no row although it is counted, which makes 5
    // files but 4 rows.
    for (const char* path : {"a/b/", "", "///", "report.txt", "/x/y.md"}) {
        BotFile f;
        f.path = path;
        files.push_back(f);
    }
    ScreenSnapshot shown;
    ScreenParts::files(*rig.reader(Read::read, files), shown);
    EXPECT_EQ(shown.counts, (Counts{{"files", 5}}));
    EXPECT_EQ(shown.visible, (Texts{"b", "///", "report.txt", "y.md"}));
}

TEST(HubListScreenParts, UsageAndAutoAllowWordsByteForByte) {
    ListRig rig;
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createTimeZone("America/New_York"), icu::Locale("en_US"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    // Percentages are rounded, 42.5 to 43. A problem takes the place of the limits, so the 50 for
    // codex must not appear, and that account is the one unreadable. An account without limits
    // says so.
    auto usage = test::mustRead<PlanUsage>(R"({"accounts":[
        {"bot":"claude","machine":"studio","limits":[{"id":"five_hour","label":"5 hours","usedPercent":42.5},
            {"id":"seven_day","label":"Week","usedPercent":7}],"readAt":"2026-03-01T11:59:00Z"},
        {"bot":"codex","machine":"studio","limits":[{"id":"five_hour","label":"5 hours","usedPercent":50}],"problem":"Signed out."},
        {"bot":"hermes","machine":"mini"}]})");
    ScreenSnapshot snap;
    // The added mark proves that the names come from the function passed in.
    ScreenParts::usage(*rig.reader(Read::read, usage), rig.clock.now(), [](const BotID& b) { return b.rawValue() + "!"; },
                       calendar, icu::Locale("en_US"), snap);
    EXPECT_EQ(snap.counts, (Counts{{"accounts", 3}, {"unreadable", 1}}));
    // The hermes account is last in the input and first here, and the ids below follow the same
    // order as these rows.
    EXPECT_EQ(snap.visible, (Texts{"hermes! \u00B7 no limit", "claude! \u00B7 5 hours 43%, Week 7%",
                                   "codex! \u00B7 Signed out."}));
    EXPECT_EQ(snap.ids, (Texts{"hermes mini", "claude studio", "codex studio"}));

    status::Status s;
    auto entry = [](double at, std::string sentence, std::string from) {
        status::AutoAllowEntry e;
        e.at = platform::Date::fromUnix(at);
        e.sentence = std::move(sentence);
        e.from = std::move(from);
        return e;
    };
    // The middle two have no readable words and are about 17 minutes apart, so they become one row
    // that takes "Terminal" from the one that names it. The last is almost 45 hours older than
    // those and stays a row of its own: 4 entries, 3 rows.
    s.autoAllow = {entry(1'772'362'800, "Allowed: Open Finder", "/Applications/Mail.app"),
                   entry(1'772'362'000, "?", "Terminal"), entry(1'772'361'000, "unknown", ""),
                   entry(1'772'200'000, "?", "")};
    ScreenSnapshot allowed;
    ScreenParts::autoAllow(*rig.reader(Read::read, s), rig.clock.now(), calendar, allowed);
    EXPECT_EQ(allowed.counts, (Counts{{"entries", 4}, {"rows", 3}}));
    // The "Allowed: " at the front is dropped, the app's path is cut down to "Mail", and a row
    // without an app has no dot.
    EXPECT_EQ(allowed.visible, (Texts{"Open Finder \u00B7 Mail", "2 permission popups (their words couldn't be read) \u00B7 Terminal",
                                      "A permission popup (its words couldn't be read)"}));
}

// Two jobs share name and machine, so only the part's id tells them apart. The pieces are joined
// with null characters, and these have to survive writing and reading the file.
TEST(HubListScreenParts, AnAutomaticJobsIdGoesThroughTheSnapshotFile) {
    ListRig rig;
    auto jobs = test::mustRead<AutomaticJobs>(
        R"({"jobs":[{"name":"Backup","machine":"studio","parts":[{"id":"a"}]},{"name":"Backup","machine":"studio","parts":[{"id":"b"}]}]})");
    ScreenSnapshot snap;
    ScreenParts::automaticJobs(*rig.reader(Read::read, jobs), snap);
    EXPECT_EQ(snap.counts, (Counts{{"jobs", 2}}));
    ASSERT_EQ(snap.ids.size(), 2u);
    // The length is given because a plain C string would end at the first null: 6 + 1 + 6 + 1 + 1
    // = 15.
    EXPECT_EQ(snap.ids[0], std::string("studio\0Backup\0a", 15));
    auto back = ScreenSnapshot::decode(snap.fileText());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ids, snap.ids);
    // The raw string looks for the written-out escape, so no bare null byte stands between the
    // pieces in the file.
    EXPECT_NE(snap.fileText().find(R"(studio\u0000Backup\u0000a)"), std::string::npos);
}

}  // namespace
}  // namespace velto::kit
