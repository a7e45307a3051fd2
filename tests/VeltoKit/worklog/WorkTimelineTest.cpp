/*
 * Checks the activity timeline from both of its sources and what is then done with it. One source
 * is the hub's JSON, decoded directly or fetched through a recording hub; the other is
 * WorkTimeline::from, which builds events out of runs and file records. Event ids join the parts:
 * from() writes the run's id into them and runID() takes it out again. The later tests cover the
 * links an event opens, the filters by kind and bot, and the matching of written actor names to
 * bots.
 */
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "Platform/foundation/Json.h"
#include "VeltoKit/worklog/WorkTimeline.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace {

using namespace velto::kit;
using velto::platform::Date;
using velto::platform::Duration;
namespace json = velto::platform::json;

// Hands back the whole result, so a test can look at the error as well as the value.
template <class T>
velto::platform::Result<T, json::DecodeError> read(const std::string& text) {
    return json::decode<T>(text);
}

// Offsets from one fixed moment keep the tests off the real clock; a negative one lies before a
// run that starts at 0.
Date at(double seconds) { return Date{800000000.0 + seconds}; }

// No end is set here, and a failed run without one makes no event, so tests that want the event
// set endedAt themselves. The title is derived from the chat's id and turns up as the event's
// label.
ActivityRun run(std::string id, std::string chat, double started, RunOutcome outcome = RunOutcome::done) {
    ActivityRun r;
    r.id = std::move(id);
    r.chatID = std::move(chat);
    r.chatTitle = "Chat " + r.chatID;
    r.project = "/Users/ana/Projects/site";
    r.bot = BotID::codex();
    r.outcome = outcome;
    r.queuedAt = at(started - 1);
    r.startedAt = at(started);
    return r;
}

// The machine keeps its default, which ties the file to runs on the same computer; the test for
// another machine sets it afterwards.
BotFile file(std::string path, std::string chat, double when) {
    BotFile f;
    f.path = std::move(path);
    f.chatID = std::move(chat);
    f.at = at(when);
    return f;
}

TEST(WorkTimelineReading, UnreadableEventsAreDroppedAndTheRestStands) {
    struct Case {
        std::string event;
        bool kept;
    };
    // An object's inside without its time, so that each case can add a good, bad or missing one.
    const std::string good = R"("id":"e","kind":"task-done","target":"t")";
    for (const Case& c : {
             Case{"{" + good + R"(,"at":"2026-12-17T10:00:00Z"})", true},
             Case{"{" + good + R"(,"at":"2026-12-17T10:00:00.250Z","label":5,"count":"3"})", true},
             Case{"{" + good + "}", false},
             Case{"{" + good + R"(,"at":"yesterday"})", false},
             Case{R"({"id":"e","kind":"task-moved","target":"t","at":"2026-12-17T10:00:00Z"})", false},
             Case{R"({"kind":"task-done","target":"t","at":"2026-12-17T10:00:00Z"})", false},
             Case{R"({"id":"e","kind":"task-done","at":"2026-12-17T10:00:00Z"})", false},
         }) {
        // The sound event comes second, so back() finds it whether the first was kept or dropped,
        // and its presence shows that one bad event doesn't spoil the list.
        auto t = read<WorkTimeline>(R"({"events":[)" + c.event + R"(,{"id":"ok","kind":"message","target":"c","at":"2026-12-17T09:00:00Z"}]})");
        ASSERT_TRUE(t) << c.event;
        EXPECT_EQ(t.value().events.size(), c.kept ? 2u : 1u) << c.event;
        EXPECT_EQ(t.value().events.back().id, "ok");
        if (c.kept) {
            // The second kept case has a number as its label and a string as its count: optional
            // fields of the wrong type read as absent and don't cost the event.
            EXPECT_EQ(t.value().events.front().label, "");
            EXPECT_EQ(t.value().events.front().count, std::nullopt);
        }
    }
    // Decoded by itself, an event without a time is an error; only inside a timeline is it passed
    // over.
    auto lone = read<WorkEvent>(R"({"id":"e","kind":"message","target":"c"})");
    ASSERT_FALSE(lone);
    EXPECT_EQ(lone.error().description, "An event has to say when it happened.");
    EXPECT_EQ(lone.error().kind, json::DecodeError::Kind::corrupted);

    auto empty = read<WorkTimeline>("{}");
    ASSERT_TRUE(empty);
    // Missing lists are empty ones, and a timeline read from the hub counts as whole.
    EXPECT_EQ(empty.value(), (WorkTimeline{{}, {}, false, true}));
    // The second piece of work has no actor and is dropped, and events of the wrong type don't
    // fail the decode.
    auto rest = read<WorkTimeline>(
        R"({"more":true,"active":[{"id":"w","chatId":"c","actor":"claude"},{"id":"x","chatId":"c"}],"events":"no"})");
    ASSERT_TRUE(rest);
    EXPECT_TRUE(rest.value().more);
    EXPECT_EQ(rest.value().active, (std::vector<CurrentWork>{{"w", "c", "claude", "", std::nullopt}}));
}

// The call has three outcomes: a timeline, a success holding nothing when the hub lacks the
// action, and a failure. Hence the two checks in a row, the first on the result and the second on
// the optional inside it.
TEST(WorkTimelineCall, SendsAnEmptyObjectAndTellsAMissingActionFromAFailure) {
    velto::test::RecordingHub hub;
    hub.reply("activity.timeline", R"({"events":[],"active":[],"more":false})");
    auto got = velto::test::runToEnd(workTimeline(hub));
    ASSERT_TRUE(got);
    ASSERT_TRUE(got.value());
    EXPECT_TRUE(got.value()->whole);
    ASSERT_EQ(hub.calls.size(), 1u);
    EXPECT_EQ(hub.calls[0].name, "activity.timeline");
    EXPECT_EQ(json::text(hub.calls[0].input), "{}");
    EXPECT_FALSE(hub.calls[0].timeout);  // the actions' own 20 s

    // A server error that speaks of the list, even in these mixed capitals, is taken as a missing
    // action.
    hub.fail("activity.timeline", HubError::server("activity.timeline is On The List of nothing"));
    auto lacking = velto::test::runToEnd(workTimeline(hub));
    ASSERT_TRUE(lacking);
    EXPECT_FALSE(lacking.value());

    // Similar words in an error of another kind stay a failure, so the wording alone doesn't
    // decide.
    hub.fail("activity.timeline", HubError::failing("activity.timeline is not on the list."));
    auto failing = velto::test::runToEnd(workTimeline(hub));
    ASSERT_FALSE(failing);
    EXPECT_EQ(failing.error(), HubFailure(HubError::failing("activity.timeline is not on the list.")));

    // An answer that isn't JSON is told apart from a hub failure by the type the error holds.
    hub.reply("activity.timeline", "<html>busy</html>");
    auto html = velto::test::runToEnd(workTimeline(hub));
    ASSERT_FALSE(html);
    EXPECT_TRUE(std::holds_alternative<json::DecodeError>(html.error()));
}

TEST(WorkTimelineFromRuns, FilesGoToTheRunThatWroteThem) {
    ActivityRun a = run("r1", "c", 0);
    // Two files of one run make one event, dated by the later of them: 900 s, not 600 s. The later
    // file comes first in the list, so the time can't simply be taken from the last entry.
    const auto t = WorkTimeline::from({a}, {file("/p/x", "c", 10 * 60 + 5 * 60), file("/p/y", "c", 600)});
    ASSERT_EQ(t.events.size(), 1u);
    EXPECT_EQ(t.events[0].id, "files:r1:codex");
    EXPECT_EQ(t.events[0].kind, WorkEvent::Kind::filesEdited);
    EXPECT_EQ(t.events[0].at, at(900));
    EXPECT_EQ(t.events[0].actor, "codex");
    EXPECT_EQ(t.events[0].label, "Chat c");
    EXPECT_EQ(t.events[0].target, "c");
    EXPECT_EQ(t.events[0].runID(), "r1");
    // Unlike a timeline read from the hub, one put together from runs is not whole.
    EXPECT_FALSE(t.whole);
    EXPECT_FALSE(t.more);

    struct Case {
        const char* what;
        BotFile f;
        std::optional<std::string> run;
    };
    BotFile elsewhere = file("/p/m", "c", 100);
    elsewhere.machine = "studio";
    const ActivityRun early = run("early", "c", 0), late = run("late", "c", 50);
    // With starts at 0 and 50, a file goes to the latest run of its chat that had begun: the one
    // at 20 to "early", the one at 100 to "late". A file may precede the start a little, since 4 s
    // is accepted and 6 s is not. Chat and machine have to match too.
    for (const Case& c : {
             Case{"4 s before the start", file("/p/a", "c", -4), "early"},
             Case{"6 s before the start", file("/p/b", "c", -6), std::nullopt},
             Case{"another machine", elsewhere, std::nullopt},
             Case{"another chat", file("/p/o", "d", 100), std::nullopt},
             Case{"after both starts", file("/p/c", "c", 100), "late"},
             Case{"between the starts", file("/p/d", "c", 20), "early"},
         }) {
        const auto tied = filesWritten({early, late}, {c.f});
        if (!c.run) {
            EXPECT_TRUE(tied.empty()) << c.what;
            // There is no first entry to look at when nothing was tied.
            continue;
        }
        ASSERT_EQ(tied.size(), 1u) << c.what;
        // The result is keyed by the run's id.
        EXPECT_EQ(tied.begin()->first, *c.run) << c.what;
    }
    // Equal starts: the earlier run of the list.
    const auto tie = filesWritten({run("first", "c", 0), run("second", "c", 0)}, {file("/p/e", "c", 1)});
    EXPECT_EQ(tie.begin()->first, "first");
}

// Only failed runs that have an end become events, dated by that end. A stopped run makes none
// even with an end, and a working one is listed as active instead.
TEST(WorkTimelineFromRuns, FailedRunsWithAnEndAndTheWorkGoingOn) {
    // The id has colons of its own, which must survive being put into the event's id and read
    // back.
    ActivityRun failed = run("chat:abc:7", "c", 0, RunOutcome::failed);
    failed.endedAt = at(30);
    failed.detail = "crashed";
    ActivityRun noEnd = run("f2", "c", 0, RunOutcome::failed);
    ActivityRun stopped = run("s", "c", 0, RunOutcome::stopped);
    stopped.endedAt = at(40);
    ActivityRun working = run("w", "d", 0, RunOutcome::working);
    ActivityRun tieA = run("a", "e", 0, RunOutcome::failed), tieB = run("b", "e", 0, RunOutcome::failed);
    tieA.endedAt = tieB.endedAt = at(30);

    const auto t = WorkTimeline::from({failed, noEnd, stopped, working, tieA, tieB}, {});
    std::vector<std::string> ids;
    for (const auto& e : t.events) ids.push_back(e.id);
    // All three failures end at 30 s, so the ids settle the order, and they run downwards:
    // "run:chat:abc:7", "run:b", "run:a", although a was given before b.
    EXPECT_EQ(ids, (std::vector<std::string>{"run:chat:abc:7", "run:b", "run:a"}));
    EXPECT_EQ(t.events[0].runID(), "chat:abc:7");
    EXPECT_EQ(t.events[0].detail, "crashed");
    EXPECT_EQ(t.events[0].at, at(30));
    EXPECT_EQ(t.active, (std::vector<CurrentWork>{{"w", "d", "codex", "Chat d", "/Users/ana/Projects/site"}}));
}

// For edited files the run's id lies between the first colon and the last, so
// "files:chat:r:9:codex" gives "chat:r:9"; with a single colon there is none. For a failed run it
// is everything after the first colon. An empty id between or after the colons is still an id, not
// a missing one, and a message has none whatever its id looks like.
TEST(WorkEvent, RunIDsAndLinks) {
    struct Case {
        WorkEvent::Kind kind;
        std::string id;
        std::optional<std::string> runID;
    };
    using K = WorkEvent::Kind;
    for (const Case& c : {
             Case{K::filesEdited, "files:r1:claude", "r1"},
             Case{K::filesEdited, "files:chat:r:9:codex", "chat:r:9"},
             Case{K::filesEdited, "files::claude", ""},
             Case{K::filesEdited, "files:r1", std::nullopt},
             Case{K::runFailed, "run:a:b", "a:b"},
             Case{K::runFailed, "run:", ""},
             Case{K::runFailed, "run", std::nullopt},
             Case{K::message, "msg:a:b", std::nullopt},
         }) {
        WorkEvent e;
        e.kind = c.kind;
        e.id = c.id;
        EXPECT_EQ(e.runID(), c.runID) << c.id;
    }

    struct LinkCase {
        K kind;
        std::optional<std::string> project;
        WorkLink link;
        ScreenLink::Kind screen;
    };
    // Edited files open the project when there is one and otherwise the chat, but a failed run
    // opens its chat even with a project set. As target and project are "t" and "p", the link's id
    // shows which was used.
    for (const LinkCase& c : {
             LinkCase{K::taskDone, std::nullopt, {WorkLink::Case::task, "t"}, ScreenLink::Kind::task},
             LinkCase{K::routineFailed, "p", {WorkLink::Case::routine, "t"}, ScreenLink::Kind::routine},
             LinkCase{K::filesEdited, "p", {WorkLink::Case::project, "p"}, ScreenLink::Kind::project},
             LinkCase{K::filesEdited, std::nullopt, {WorkLink::Case::chat, "t"}, ScreenLink::Kind::chat},
             LinkCase{K::runFailed, "p", {WorkLink::Case::chat, "t"}, ScreenLink::Kind::chat},
         }) {
        WorkEvent e;
        e.kind = c.kind;
        e.target = "t";
        e.project = c.project;
        EXPECT_EQ(e.link(), c.link) << rawValue(c.kind);
        EXPECT_EQ(e.link().screenLink().kind(), c.screen);
        EXPECT_EQ(e.link().screenLink().text(), c.link.id);
    }
}

TEST(WorkTimeline, FiltersByKindAndBot) {
    auto event = [](std::string id, WorkEvent::Kind kind, std::optional<std::string> actor, std::optional<std::string> to) {
        WorkEvent e;
        e.id = std::move(id);
        e.kind = kind;
        e.actor = std::move(actor);
        e.recipient = std::move(to);
        return e;
    };
    using K = WorkEvent::Kind;
    WorkTimeline t;
    // The first event is the only one with a recipient, and its actor is written with a capital,
    // so finding it takes a match that ignores case.
    t.events = {event("m", K::message, "Codex", "claude"), event("rf", K::routineFailed, std::nullopt, std::nullopt),
                event("rd", K::routineDone, "hermes", std::nullopt), event("x", K::runFailed, "mybot", std::nullopt),
                event("td", K::taskDone, std::nullopt, std::nullopt)};
    const std::vector<BotID> bots{BotID::hermes(), BotID::claude(), BotID::codex(), BotID::unknown("mybot")};
    // Events hold actors as written text while the filter holds a bot, so the filter needs this
    // function to compare them.
    const ActorBot bot = [&](const std::string& a) { return WorkActor::bot(a, bots, [](const BotID& b) { return b.rawValue(); }); };
    // Joined in order, so the comparisons also prove that filtering keeps the sequence.
    auto ids = [](const std::vector<WorkEvent>& events) {
        std::string out;
        for (const auto& e : events) out += e.id + " ";
        return out;
    };
    EXPECT_EQ(ids(t.eventsOf(ActivityKind::all, ActivityFilter::all(), bot)), "m rf rd x td ");
    // The failed filter and the failed kind below choose the same events, a routine and a run.
    EXPECT_EQ(ids(t.eventsOf(ActivityKind::all, ActivityFilter::failed(), bot)), "rf x ");
    EXPECT_EQ(ids(t.eventsOf(ActivityKind::failed, ActivityFilter::all(), bot)), "rf x ");
    EXPECT_EQ(ids(t.eventsOf(ActivityKind::routines, ActivityFilter::all(), bot)), "rf rd ");
    EXPECT_EQ(ids(t.eventsOf(ActivityKind::tasks, ActivityFilter::all(), bot)), "td ");
    // Claude is only the recipient of this message: a bot's filter finds what was sent to it as
    // well as what it did.
    EXPECT_EQ(ids(t.eventsOf(ActivityKind::all, ActivityFilter::bot(BotID::claude()), bot)), "m ");
    EXPECT_EQ(ids(t.eventsOf(ActivityKind::all, ActivityFilter::bot(BotID::codex()), bot)), "m ");
    EXPECT_EQ(ids(t.eventsOf(ActivityKind::all, ActivityFilter::bot(BotID::unknown("mybot")), bot)), "x ");
    // Kind and filter must both hold; the one event of hermes is a routine.
    EXPECT_EQ(ids(t.eventsOf(ActivityKind::messages, ActivityFilter::bot(BotID::hermes()), bot)), "");
}

TEST(WorkActor, BotsByRawValueThenNameIgnoringCase) {
    const std::vector<BotID> bots{BotID::hermes(), BotID::claude(), BotID::unknown("Ana")};
    // Claude is named like another bot's raw value on purpose, to make the two ways of matching
    // collide.
    const BotName name = [](const BotID& b) { return b == BotID::claude() ? std::string("Hermes") : "Name of " + b.rawValue(); };
    EXPECT_EQ(WorkActor::bot("HERMES", bots, name), BotID::hermes());  // the raw value before a name
    EXPECT_EQ(WorkActor::bot("ana", bots, name), BotID::unknown("Ana"));
    // Claude goes by "Hermes" here, so nothing answers to this name.
    EXPECT_EQ(WorkActor::bot("name of claude", bots, name), std::nullopt);
    EXPECT_EQ(WorkActor::name("ana", bots, name), "Name of Ana");
    // An actor that matches no bot is shown as written, with its first letter raised.
    EXPECT_EQ(WorkActor::name("mybot", bots, name), "Mybot");
}

// Under a Turkish default locale "I" lowers to a dotless i: the match must not follow the locale.
TEST(WorkActor, CaseIsMatchedTheSameUnderAnyLocale) {
    const std::vector<BotID> bots{BotID::unknown("iris"), BotID::unknown("Ilk")};
    const BotName name = [](const BotID& b) { return "Name of " + b.rawValue(); };
    // The default locale belongs to the whole process, so it is kept and put back before the
    // checks; otherwise later tests would run under the Turkish one.
    const icu::Locale before = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
    // One lookup goes by raw value and the other by name, so both comparisons are tried with a
    // capital "I".
    const auto iris = WorkActor::bot("IRIS", bots, name);
    const auto ilk = WorkActor::bot("NAME OF ILK", bots, name);
    icu::Locale::setDefault(before, status);
    EXPECT_EQ(iris, BotID::unknown("iris"));
    EXPECT_EQ(ilk, BotID::unknown("Ilk"));
}

}  // namespace
