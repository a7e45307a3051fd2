// Routine entries: hub routines and Hermes jobs as rows, their order and their words.

#include "VeltoKit/routines/RoutineEntry.h"

#include <gtest/gtest.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using test::mustRead;

// Turns hub routines and Hermes jobs into rows at one fixed moment and checks their order, their
// offered actions and their wording. The moment is half an hour before midnight in New York, on
// the eve of the change to summer time, so relative days and clock times must follow the
// calendar's zone. The first test reads both lists from JSON and goes through RoutineEntry::all;
// the second calls the wording functions directly with hand-made jobs and schedules.
struct Entries : ::testing::Test {
    Entries() : ny(icu::TimeZone::createTimeZone("America/New_York"), icu::Locale("en_US"), status) {}
    // Must stay declared before ny: members are initialised in declaration order, and the
    // calendar's constructor reads and writes this status.
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar ny;
    const platform::Date now = platform::Date::fromUnix(1741494600);  // 23:30 EST, 8 Mar 2025
};

// Rows that are on come before the one that is off, so Alarm is last despite its name. Within the
// rows that are on, names ignore case and compare numbers by value, which puts Routine 2 before
// Routine 10. The two routines named alike come out as b, r2, the reverse of their order in the
// reply.
TEST_F(Entries, AllSortsAndMarksMovedJobs) {
    auto routines = mustRead<RoutineList>(R"({"routines":[
        {"id":"r10","name":"Routine 10","enabled":true,"bot":"claude","trigger":{"kind":"webhook"},"chatId":"c"},
        {"id":"a","name":"Alarm","enabled":false,"bot":"codex","trigger":{"kind":"nope"},"model":"m","effort":"xhigh"},
        {"id":"r2","name":"Routine 2","enabled":true,"bot":"claude","nextRunAt":"2025-03-10T03:15:00Z",
         "from":{"kind":"hermes","machine":"mini","profile":"work","jobId":"42"}},
        {"id":"b","name":"routine 2","enabled":true,"bot":"claude"}]})");
    // Job 42 has the machine, profile and job id that r2 names in its "from", which marks it as
    // moved. Job 7 has no profile, so "default" stands in its row id.
    auto hermes = mustRead<HermesCronList>(R"({"jobs":[
        {"id":"42","profile":"work","machine":"mini","name":"Job","enabled":true,"nextRunAt":"2025-03-09T14:00:00Z",
         "schedule":{"kind":"cron","expr":"0 9 1 * *"},"lastStatus":"error","lastError":" disk full\n","effort":"high"},
        {"id":"7","machine":"mini","name":"Old","enabled":true,"stale":true,"schedule":{"kind":"interval","minutes":0,"text":"every 0m"}}]})");
    auto entries = RoutineEntry::all(routines, hermes, {}, [](const BotID& b) { return b.rawValue() + "!"; }, now, ny);
    std::vector<std::string> ids;
    for (const auto& e : entries) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"hermes/mini/work/42", "hermes/mini/default/7", "velto/b", "velto/r2",
                                             "velto/r10", "velto/a"}));
    const auto& job = entries[0];
    // Hermes rows take their name from the profile, "work" becoming "Work" and the default profile
    // "Hermes". The naming function passed in is used for hub routines, as "claude!" shows below.
    EXPECT_EQ(job.botName, "Work");
    EXPECT_EQ(job.movedInto, "Routine 2");
    EXPECT_FALSE(job.actions.contains(RoutineEntry::Action::moveIn));
    EXPECT_EQ(job.scheduleWords, "On the schedule 0 9 1 * *");
    EXPECT_EQ(job.lastRun, (RoutineEntry::LastRun{StatusWord::failed, "Failed \u00b7 disk full", {}}));
    // The row's words join outcome and trimmed error with a middle dot; outcomeWord() gives only
    // the part before it.
    EXPECT_EQ(job.lastRun->outcomeWord(), "Failed");
    EXPECT_EQ(job.effortWords, "High effort");
    const auto& old = entries[1];
    EXPECT_EQ(old.botName, "Hermes");
    // Zero minutes make no usable interval, so the text sent with the schedule is shown as it
    // stands.
    EXPECT_EQ(old.scheduleWords, "every 0m");
    EXPECT_FALSE(old.actions.contains(RoutineEntry::Action::moveIn));
    // The job is switched on, yet a stale row promises no next run.
    EXPECT_EQ(old.nextWords(now, ny), "Not checked");
    // 03:15 UTC on 10 March is 11:15 PM on 9 March at the summer offset of four hours; the winter
    // offset would give 10:15 PM. It counts as tomorrow by calendar day, although it is less than
    // 24 hours away.
    EXPECT_EQ(entries[3].nextRunLabel(now, ny), "Next Tomorrow 11:15 PM");
    EXPECT_EQ(entries[3].botName, "claude!");
    const auto& alarm = entries[5];
    // The trigger kind "nope" isn't known, so there is no edit. It has no chatId either, unlike
    // r10, which can open its chat.
    EXPECT_FALSE(alarm.actions.contains(RoutineEntry::Action::edit));
    EXPECT_FALSE(alarm.actions.contains(RoutineEntry::Action::openChat));
    EXPECT_TRUE(entries[4].actions.contains(RoutineEntry::Action::openChat));
    EXPECT_EQ(alarm.choiceWords(), "m \u00b7 Extra high effort");
    EXPECT_EQ(alarm.choiceProblem, std::nullopt) << "no bots, no choices";
    EXPECT_EQ(alarm.nextWords(now, ny), "Off");

    // A non-empty bot list gives choices; a routine's bot that isn't in it is "The bot", whose
    // controls aren't known, so nothing counts as no longer offered.
    Bot claude{.id = BotID::claude(), .name = "Claude"};
    // back() is Alarm, the switched-off row. A null naming function is accepted here.
    EXPECT_EQ(RoutineEntry::all(routines, std::nullopt, {claude}, nullptr, now, ny).back().choiceProblem, std::nullopt);
    // This bot offers only the model n and has no effort control, so both the model m and the
    // effort xhigh are reported, the model first.
    Bot codex{.id = BotID::codex(), .name = "Codex",
              .controls = {BotControl{"model", "Model", "model", "n", {{"n", "N"}}, std::nullopt}}};
    EXPECT_EQ(RoutineEntry::all(routines, std::nullopt, {claude, codex}, nullptr, now, ny).back().choiceProblem,
              "Codex doesn't offer the model m any more, so it runs on its usual model. "
              "Codex doesn't offer extra high effort any more, so it runs on its usual effort.");
    EXPECT_TRUE(RoutineEntry::all(std::nullopt, std::nullopt, {}, nullptr, now, ny).empty());
}

TEST_F(Entries, HermesWords) {
    // A null deliver or script means the field stays unset. A list is split at commas and trimmed,
    // empty parts are dropped and "local" adds no words, so the long case names three places.
    // "bot-chat" alone means the job's own profile, while "bot-chat:default" means Hermes's.
    const struct {
        const char* deliver;
        bool noAgent;
        const char* script;
        const char* words;
    } deliveries[] = {
        {nullptr, false, nullptr, "Keeps what it says in Hermes"},
        {nullptr, true, "check.sh", "Silent unless the check finds something"},
        {"telegram:1", true, "", "Silent unless the check finds something, then sends to a Telegram chat"},
        {"bot-chat", false, nullptr, "Posts in Work's Bot Chat"},
        {"room:x", false, nullptr, "Posts in a group chat"},
        {"origin", false, nullptr, "Replies where it was made"},
        {" bot-chat:default , telegram:5,, origin,local", false, nullptr,
         "Sends to Hermes's Bot Chat, a Telegram chat and where it was made"},
        {"telegram:", false, nullptr, "Sends to Telegram"},
    };
    for (const auto& d : deliveries) {
        HermesCronJob j;
        j.profile = "work";
        // Null must not reach the string, which can't be built from a null pointer.
        if (d.deliver) j.deliver = d.deliver;
        j.noAgent = d.noAgent;
        if (d.script) j.script = d.script;
        EXPECT_EQ(deliveryWords(j), d.words) << (d.deliver ? d.deliver : "none");
    }
    // A status outside the known ones gets the unknown mark and words made from its own text:
    // "timed_out" reads "Timed out".
    const struct {
        const char* status;
        StatusWord word;
        const char* words;
    } runs[] = {
        {"ok", StatusWord::online, "Done"},
        {"error", StatusWord::failed, "Failed"},
        {"delivery_failed", StatusWord::failed, "Ran, but couldn't send what it said"},
        {"cancelled", StatusWord::resting, "Stopped"},
        {"missed", StatusWord::gone, "Skipped"},
        {"timed_out", StatusWord::unknown, "Timed out"},
    };
    for (const auto& r : runs) {
        HermesCronJob j;
        j.lastStatus = r.status;
        EXPECT_EQ(lastRunWords(j), (RoutineEntry::LastRun{r.word, r.words, {}})) << r.status;
    }
    EXPECT_EQ(lastRunWords(HermesCronJob{}), std::nullopt);

    // The same instant as r2's next run in the test above, so it gives the same day and time.
    HermesCronSchedule once{HermesCronSchedule::Kind::once, "", {}, {}, platform::Date::fromUnix(1741576500)};
    EXPECT_EQ(scheduleWords(once, now, ny), "Once, Tomorrow 11:15 PM");
    EXPECT_EQ(scheduleWords(HermesCronSchedule{}, now, ny), "On a schedule this app doesn't know yet");
    // A usable number of minutes wins over the "x" given with it.
    EXPECT_EQ(scheduleWords(HermesCronSchedule{HermesCronSchedule::Kind::interval, "x", {}, 90, {}}, now, ny), "Every 90 minutes");

    // The scheduler's prefix is matched without regard to case and cut off with the spaces after
    // it; if nothing is left there is no reason to show. A pause made from the app isn't Hermes's
    // own, and a reason left on a job that is on is ignored.
    const struct {
        bool enabled;
        const char* reason;
        std::optional<std::string> shown;
    } pauses[] = {
        {false, "Auto-paused by scheduler:   3 failures in a row", "3 failures in a row"},
        {false, " disk full\n", "disk full"},
        {false, "Paused from the app", std::nullopt},
        {false, "auto-paused by scheduler:", std::nullopt},
        {true, "disk full", std::nullopt},
    };
    for (const auto& p : pauses) {
        HermesCronJob j;
        j.enabled = p.enabled;
        j.pausedReason = p.reason;
        EXPECT_EQ(j.pausedByHermes(), p.shown) << p.reason;
    }
    // Only lower-case "default" is turned into "Hermes"; other names just start with a capital,
    // and an empty one stays empty.
    EXPECT_EQ(HermesCronJob::botName("Default"), "Default");
    EXPECT_EQ(HermesCronJob::botName(""), "");
}

}  // namespace
}  // namespace velto::kit
