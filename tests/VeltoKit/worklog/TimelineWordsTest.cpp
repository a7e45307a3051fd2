/*
 * Checks the English phrases that timeline events, current work and activity runs turn into, and
 * the decoding of runs and files from JSON. Small helpers build events and work items with just
 * the fields a case needs, and actor names pass through a lookup function. Expected project names
 * come from projectName itself, so these tests follow its wording instead of fixing it. The words
 * that depend on elapsed time get a fixed `now`, which keeps the expected minutes stable.
 */
#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "VeltoKit/foundation/ProjectName.h"
#include "VeltoKit/worklog/WorkTimeline.h"

namespace {

using namespace velto::kit;
using velto::platform::Date;
namespace json = velto::platform::json;

// The "@" shows in an expected text that a name went through the lookup: the recipient "claude"
// has to come out as "@claude".
const ActorName named = [](const std::string& who) { return "@" + who; };

// Recipient, detail and count keep their defaults here; a test that needs one sets it on the
// returned event.
WorkEvent event(WorkEvent::Kind kind, std::optional<std::string> actor, std::string label,
                std::optional<std::string> project = std::nullopt) {
    WorkEvent e;
    e.kind = kind;
    e.actor = std::move(actor);
    e.label = std::move(label);
    e.project = std::move(project);
    return e;
}

TEST(TimelineWords, ActionSubjectAndContextOfEachKind) {
    using K = WorkEvent::Kind;
    const std::string p = projectName("/Users/ana/Projects/my-site");
    struct Case {
        WorkEvent e;
        WorkWords words;
    };
    // A recipient takes the subject's place, so the label "Chat" does not appear in the expected
    // words and the project is the context.
    WorkEvent toBot = event(K::message, "codex", "Chat", "/Users/ana/Projects/my-site");
    toBot.recipient = "claude";
    // Each row expects an action, a subject and a context. Without an actor the action is a
    // heading such as "Task completed:", with one it is a verb such as "completed". For edited
    // files the project is the subject and the label moves to the context, unless it is empty or
    // equal to the project name, which would say the same thing twice. An empty label with no
    // recipient or project falls back to "a group chat" or "a chat".
    for (const Case& c : {
             Case{toBot, {"messaged", "@claude", p}},
             Case{event(K::message, "codex", ""), {"messaged", "a group chat", std::nullopt}},
             Case{event(K::message, "codex", "Plans"), {"messaged", "Plans", std::nullopt}},
             Case{event(K::taskCreated, "codex", "Fix it", "/Users/ana/Projects/my-site"), {"created the task", "Fix it", p}},
             Case{event(K::taskDone, std::nullopt, "Fix it"), {"Task completed:", "Fix it", std::nullopt}},
             Case{event(K::taskDone, "codex", "Fix it"), {"completed", "Fix it", std::nullopt}},
             Case{event(K::filesEdited, "codex", "Chat", "/Users/ana/Projects/my-site"), {"edited", p, "Chat"}},
             Case{event(K::filesEdited, "codex", p, "/Users/ana/Projects/my-site"), {"edited", p, std::nullopt}},
             Case{event(K::filesEdited, "codex", "", "/Users/ana/Projects/my-site"), {"edited", p, std::nullopt}},
             Case{event(K::filesEdited, "codex", ""), {"edited files in", "a chat", std::nullopt}},
             Case{event(K::routineDone, std::nullopt, "Nightly"), {"Routine finished:", "Nightly", std::nullopt}},
             Case{event(K::routineDone, "hermes", "Nightly"), {"ran", "Nightly", std::nullopt}},
             Case{event(K::routineFailed, std::nullopt, "Nightly"), {"Routine failed:", "Nightly", std::nullopt}},
             Case{event(K::routineFailed, "hermes", "Nightly"), {"couldn\u2019t run", "Nightly", std::nullopt}},
             Case{event(K::runFailed, "codex", ""), {"couldn\u2019t finish a reply in", "a chat", std::nullopt}},
         })
        EXPECT_EQ(c.e.words(named), c.words) << rawValue(c.e.kind) << " " << c.e.label;

    EXPECT_EQ(symbol(K::runFailed), "exclamationmark.triangle");
    EXPECT_EQ(words(K::runFailed), "A reply didn\u2019t finish");
    EXPECT_EQ(symbol(K::filesEdited), "doc.badge.ellipsis");
}

TEST(TimelineWords, NotesCountsAndRunWords) {
    using K = WorkEvent::Kind;
    WorkEvent nightly = event(K::routineDone, std::nullopt, "Nightly");
    nightly.count = 3;
    nightly.detail = "nightly";
    EXPECT_EQ(nightly.note(named), "3 runs \u00B7 nightly");
    WorkEvent task = event(K::taskDone, "codex", "Fix", "/Users/ana/Projects/my-site");
    // A count of 1 adds no "runs" part, so the project name is the whole note; the count of 3
    // above is spelled out before the detail.
    task.count = 1;
    EXPECT_EQ(task.note(named), projectName("/Users/ana/Projects/my-site"));
    EXPECT_EQ(event(K::taskDone, "codex", "Fix").note(named), std::nullopt);
    EXPECT_EQ(event(K::filesEdited, "codex", "Chat", "/x/site").note(named), "Chat");
    // A label that only repeats the project's name leaves nothing to note.
    EXPECT_EQ(event(K::filesEdited, "codex", "Site", "/x/site").note(named), std::nullopt);

    const Date now{900000000.0};
    ActivityRun ended;
    // No startedAt is set, so the 90 seconds between queueing and ending give no duration and only
    // the file count is left.
    ended.queuedAt = now - velto::platform::Duration(100);
    ended.endedAt = now - velto::platform::Duration(10);
    EXPECT_EQ(WorkEvent::runWords(&ended, 1, now), "1 file");  // it never started
    // Without a run there are no words at all, even though three files are passed.
    EXPECT_EQ(WorkEvent::runWords(nullptr, 3, now), std::nullopt);
    ActivityRun going;
    going.queuedAt = now - velto::platform::Duration(200);
    // Time counts from the start once there is one: 90 seconds round down to "1m", while the 200
    // seconds since queueing would give three minutes.
    going.startedAt = now - velto::platform::Duration(90);
    EXPECT_EQ(WorkEvent::runWords(&going, 4, now), "1m \u00B7 4 files");
    EXPECT_EQ(WorkEvent::runWords(&going, 0, now), "1m");
    EXPECT_EQ(WorkEvent::runWords(&ended, 0, now), std::nullopt);
}

// The result is filled by position, so the parameters follow the order of CurrentWork's fields;
// swapping two strings would still compile.
CurrentWork work(std::string id, std::string chat, std::string actor, std::string label,
                 std::optional<std::string> project = std::nullopt) {
    return {std::move(id), std::move(chat), std::move(actor), std::move(label), std::move(project)};
}

TEST(WorkingNowLines, OneLinePerPlaceAndBot) {
    const std::string site = "/Users/ana/Projects/site";
    const std::string title = projectName(site);
    // Works 1 to 4 share a project and a bot and fold into one line under the first one's id.
    // Their chats are c1, c2, c3 and c1 again, so two distinct chats remain beyond the first: "+2
    // more chats". Work 5 has another bot and gets its own line, without a note because its label
    // equals the title. Works 6 and 7 have no project and stand by chat.
    const std::vector<CurrentWork> active{
        work("1", "c1", "codex", "Fix header", site), work("2", "c2", "codex", "Docs", site),
        work("3", "c3", "codex", "More", site),       work("4", "c1", "codex", "Fix header", site),
        work("5", "c1", "claude", title, site),       work("6", "c9", "hermes", "Lone chat"),
        work("7", "c8", "hermes", ""),
    };
    const auto lines = WorkingNowLine::lines(active, {});
    EXPECT_EQ(lines, (std::vector<WorkingNowLine>{
                         {"1", "codex", "c1", title, "Fix header \u00B7 +2 more chats"},
                         {"5", "claude", "c1", title, std::nullopt},
                         {"6", "hermes", "c9", "Lone chat", std::nullopt},
                         {"7", "hermes", "c8", "a chat", std::nullopt},
                     }));
    // With empty labels the note holds the count alone, and one further chat takes the singular.
    const auto two = WorkingNowLine::lines({work("1", "c1", "codex", "", site), work("2", "c2", "codex", "", site)}, {});
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0].note, "+1 more chat");

    WorkTimeline t;
    t.active = active;
    const ActorBot bot = [](const std::string& a) { return std::optional<BotID>(BotID::fromRaw(a)); };
    // The second argument names chats to leave out; without c1, c2 and c3 only c9 and c8 remain.
    EXPECT_EQ(t.working(ActivityFilter::all(), {"c1", "c2", "c3"}, bot).size(), 2u);  // the two hermes chats
    EXPECT_EQ(t.working(ActivityFilter::bot(BotID::claude()), {}, bot).size(), 1u);
    // The working part counts folded lines, not the seven active works, and is dropped below once
    // nothing is active.
    EXPECT_EQ(t.countWords(), "0 events \u00B7 4 working");
    t.events.resize(1);
    t.active.clear();
    EXPECT_EQ(t.countWords(), "1 event");
}

TEST(ActivityRunReading, OutcomesTimesAndDurationWords) {
    const Date now = *json::parseHubTime("2026-12-17T10:00:00Z");
    // A running run without a start time counts from its queue time, here 90 seconds before `now`.
    // The missing chat title decodes as an empty string.
    auto r = json::decode<ActivityRun>(R"({"id":"r","chatId":"c","bot":"claude","status":"running","queuedAt":"2026-12-17T09:58:30Z"})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r.value().outcome, RunOutcome::working);
    EXPECT_EQ(r.value().chatTitle, "");
    EXPECT_EQ(r.value().durationWords(now), "1m");
    EXPECT_EQ(word(r.value().outcome), "Working");

    // Optional data of the wrong type does not fail the decode: a machine of 3 reads as none. An
    // unfamiliar bot is kept as unknown, and a run that ended without starting has no duration.
    auto stopped = json::decode<ActivityRun>(
        R"({"id":"r","chatId":"c","bot":"x","status":"stopped","queuedAt":"2026-12-17T09:00:00Z","endedAt":"2026-12-17T09:01:00Z","machine":3})");
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped.value().durationWords(now), std::nullopt);
    EXPECT_EQ(stopped.value().machine, std::nullopt);
    EXPECT_EQ(stopped.value().bot, BotID::unknown("x"));

    // An unfamiliar status, unlike an unfamiliar bot, rejects the run, and the error quotes it.
    auto paused = json::decode<ActivityRun>(R"({"id":"r","chatId":"c","bot":"claude","status":"paused","queuedAt":"2026-12-17T09:00:00Z"})");
    ASSERT_FALSE(paused);
    EXPECT_EQ(paused.error().description, "A run can't be paused.");
    // A queue time that can't be parsed is reported as if it were missing.
    auto unqueued = json::decode<ActivityRun>(R"({"id":"r","chatId":"c","bot":"claude","status":"done","queuedAt":"soon"})");
    ASSERT_FALSE(unqueued);
    EXPECT_EQ(unqueued.error().description, "A run has to say when it was queued.");

    auto f = json::decode<BotFile>(R"({"path":"/a","chatId":"c","bot":"codex"})");
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().description, "A file has to say when.");
}

}  // namespace
