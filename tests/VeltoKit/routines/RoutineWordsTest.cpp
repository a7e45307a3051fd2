// The words of routines, triggers, starts and runs.

#include <memory>

#include <gtest/gtest.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "VeltoKit/routines/Routine.h"
#include "VeltoKit/routines/RoutineTrigger.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using T = RoutineTrigger;

// The table pins a rule per row. Day 0 is Sunday and 6 is Saturday; repeats and order don't
// matter, so {5, 1, 2, 3, 4, 1} is every weekday, and days outside 0 to 6 are dropped, so {9, -1}
// leaves "Never". Without a namer a project shows the last part of its path, "acme". A cron text
// is turned into plain words where they fit, otherwise it is shown as written: minutes 0, 15, 30
// and 45 of hours 9 to 17 end at 5:45 PM.
TEST(RoutineWords, TriggersDaysAndEvents) {
    auto acme = [](const std::string&) { return std::string("Acme site"); };
    const struct {
        T trigger;
        T::ProjectNamer naming;
        const char* words;
    } cases[] = {
        {{T::Days{{1, 3, 5}, "09:00"}}, nullptr, "Mon, Wed and Fri at 9:00 AM"},
        {{T::Days{{0, 1}, "09:00"}}, nullptr, "Mondays and Sundays at 9:00 AM"},
        {{T::Days{{6, 0}, "09:00"}}, nullptr, "Weekends at 9:00 AM"},
        {{T::Days{{5, 1, 2, 3, 4, 1}, "09:00"}}, nullptr, "Every weekday at 9:00 AM"},
        {{T::Days{{9, -1}, "09:00"}}, nullptr, "Never at 9:00 AM"},
        {{T::Hours{1, 0}}, nullptr, "Every hour"},
        {{T::Hours{3, 15}}, nullptr, "Every 3 hours, at 15 past"},
        {{T::Event{RoutineEvent::fromRaw("plan.item.added"), "clients/acme", {}}}, nullptr, "When a plan item is added in acme"},
        {{T::Event{RoutineEvent::fromRaw("plan.item.added"), "clients/acme", {}}}, acme, "When a plan item is added in Acme site"},
        {{T::Event{RoutineEvent::fromRaw("computer.online"), "p", "studio"}}, nullptr, "When studio comes back online"},
        {{T::Event{RoutineEvent::fromRaw("moon.rise"), "p", {}}}, nullptr, "When moon.rise happens"},
        {{T::Cron{"*/15 9-17 * * 0,6"}}, nullptr, "Every 15 minutes from 9:00 AM to 5:45 PM, weekends"},
        {{T::Cron{"0 9 1 * *"}}, nullptr, "At custom times 0 9 1 * *"},
        {{T::Cron{"0 */9223372036854775807 * * *"}}, nullptr, "At custom times 0 */9223372036854775807 * * *"},
        {{T::Cron{"30 */3 * * *"}}, nullptr, "Every 3 hours, at 30 past"},
        {{T::Cron{"\t0 9 * * 1 \n"}}, nullptr, "Mondays at 9:00 AM"},
        {{T::Cron{"0 9 * * 1 *"}}, nullptr, "At custom times 0 9 * * 1 *"},
        {{T::Unknown{"x"}}, nullptr, "On a trigger this app doesn't know yet"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.trigger.words(c.naming), c.words);
    // Unlike the day list above, dayName wraps round the week: 8 becomes 1 and -1 becomes 6.
    EXPECT_EQ(T::dayName(8), "Monday");
    EXPECT_EQ(T::dayName(-1), "Saturday");
    // An event with an unknown raw text keeps that text as its name and counts as belonging to a
    // project.
    EXPECT_EQ(RoutineEvent::fromRaw("moon.rise").name(), "moon.rise");
    EXPECT_FALSE(RoutineEvent::fromRaw("computer.online").byProject());
    EXPECT_TRUE(RoutineEvent::fromRaw("moon.rise").byProject());
    EXPECT_EQ(RoutineEvent::allCases().size(), 6u);
}

// A start returns the trigger it is given when that is already of its kind, so switching back and
// forth loses no settings; otherwise it returns a fresh default of its own kind.
TEST(RoutineWords, StartsKeepTheirOwnTriggers) {
    const T event{T::Event{RoutineEvent::fromRaw("run.failed"), "p", {}}};
    const T hours{T::Hours{2, 0}};
    using S = RoutineStart;
    EXPECT_EQ(S(S::Case::event).trigger(event), event);
    // Hours don't fit an event start, so the default comes back: a task being added, with no
    // project or machine set.
    EXPECT_EQ(S(S::Case::event).trigger(hours), (T{T::Event{RoutineEvent::fromRaw("task.added"), {}, {}}}));
    EXPECT_EQ(S(S::Case::schedule).trigger(hours), hours);
    // An unknown trigger reports schedule as its start, yet it isn't kept here: the default of
    // each day at 09:00 takes its place.
    EXPECT_EQ(S(S::Case::schedule).trigger(T{T::Unknown{"days"}}), (T{T::Days{T::everyDay, "09:00"}}));
    EXPECT_EQ(S(S::Case::webhook).trigger(hours), (T{T::Webhook{}}));
    EXPECT_EQ(S::fromRaw("event"), S(S::Case::event));
    // Raw texts are matched with their case, and a miss gives nullopt rather than a default start.
    EXPECT_EQ(S::fromRaw("Event"), std::nullopt);
    EXPECT_EQ(T{T::Unknown{}}.start(), S(S::Case::schedule));
}

TEST(RoutineWords, DeliveryNextWhoAndExtras) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar ny(icu::TimeZone::createTimeZone("America/New_York"), icu::Locale("en_US"), status);
    const auto now = platform::Date::fromUnix(1741494600);  // 23:30 EST, 8 Mar 2025
    Routine r;
    r.enabled = true;
    r.machine = "mini";
    r.trigger = {T::Days{{0}, "23:15"}};
    EXPECT_EQ(r.nextWords(now, ny), "Not scheduled");
    // The clocks go forward that night, so this is 22 hours 45 minutes after now, not 23 hours 45.
    // The words must come from the calendar's day and zone, not from adding hours.
    r.nextRunAt = platform::Date::fromUnix(1741576500);  // 23:15 EDT, 9 Mar
    EXPECT_EQ(r.nextWords(now, ny), "Tomorrow 11:15 PM");
    // nextRunAt stays set from here on, which shows that the kind of trigger is looked at before
    // the time.
    r.trigger = {T::Webhook{}};
    EXPECT_EQ(r.nextWords(now, ny), "When called");
    r.trigger = {T::Unknown{}};
    EXPECT_EQ(r.nextWords(now, ny), "When it happens");
    // Being switched off wins over both the trigger and the time still held.
    r.enabled = false;
    EXPECT_EQ(r.nextWords(now, ny), "Off");

    EXPECT_EQ(r.deliveryWords(), "Posts in its own chat");
    EXPECT_EQ(r.whoWords("Claude"), "Claude on mini");
    // Only the last part of the script's path reaches the words.
    r.check = "~/Scripts/check-mail.sh";
    r.catchUp = true;
    r.from = RoutineOrigin{"hermes", "m", "default", "j", "n"};
    EXPECT_EQ(r.extrasWords(), (std::vector<std::string>{"Checks first with check-mail.sh", "Catches up", "Moved from Hermes"}));
    r.scriptOnly = true;
    // An empty note counts as no note, so the output goes to the history and not to a note without
    // a name.
    r.note = "";
    EXPECT_EQ(r.deliveryWords(), "Keeps what its script prints in its history");
    r.note = "Ops log";
    EXPECT_EQ(r.deliveryWords(), "Posts what its script prints as a note in Ops log");
    EXPECT_EQ(r.whoWords("Claude"), "A script on mini");
    // The origin's words follow its profile: this one shows as "Work", while the origin as first
    // built showed "Hermes".
    r.from->profile = "work";
    EXPECT_EQ(r.extrasWords(), (std::vector<std::string>{"Runs check-mail.sh, no bot", "Notes in Ops log", "Catches up", "Moved from Work"}));
    EXPECT_FALSE(r.picksChoices());
    // The routine is still script-only here, so setting an effort is enough by itself to count as
    // a choice.
    r.effort = "high";
    EXPECT_TRUE(r.picksChoices());
}

// The detail is trimmed and joined after the outcome, and a blank one leaves the outcome alone. A
// done run ignores its detail. "waiting" and "asking" share their words but not their status, and
// a skipped run's reason moves it from gone to resting.
TEST(RoutineWords, Runs) {
    const struct {
        const char* json;
        StatusWord status;
        const char* words;
    } cases[] = {
        {R"({"id":"1","outcome":"skipped","reason":"busy","detail":" at work "})", StatusWord::resting, "Skipped \u00b7 at work"},
        {R"({"id":"1","outcome":"skipped"})", StatusWord::gone, "Skipped"},
        {R"({"id":"1","outcome":"waiting"})", StatusWord::working, "Asking"},
        {R"({"id":"1","outcome":"asking"})", StatusWord::needsYou, "Asking"},
        {R"({"id":"1","outcome":"failed","detail":" \n "})", StatusWord::failed, "Failed"},
        {R"({"id":"1","outcome":"done","detail":"ignored"})", StatusWord::online, "Done"},
        {R"({"id":"1","outcome":"stopped"})", StatusWord::resting, "Stopped"},
        {R"({"id":"1","outcome":"odd"})", StatusWord::unknown, "Not checked"},
    };
    for (const auto& c : cases) {
        auto run = test::mustRead<RoutineRun>(c.json);
        EXPECT_EQ(run.status(), c.status) << c.json;
        EXPECT_EQ(run.words(), c.words) << c.json;
    }
    // Texts are trimmed before use, so the cause, a lone line break, becomes nullopt instead of an
    // empty line.
    auto run = test::mustRead<RoutineRun>(R"({"id":"1","outcome":"done","source":"catch-up","note":" n ","cause":"\n","output":"o"})");
    EXPECT_EQ(run.sourceWords(), "Catch-up");
    EXPECT_EQ(run.noteWords(), "n");
    EXPECT_EQ(run.causeWords(), std::nullopt);
    EXPECT_EQ(run.outputWords(), "o");
    // The plain note "n" that a done run would show is held back on this skipped run, and the
    // source "cron" has no words.
    auto skipped = test::mustRead<RoutineRun>(R"({"id":"1","outcome":"skipped","source":"cron","note":"n"})");
    EXPECT_EQ(skipped.noteWords(), std::nullopt);
    EXPECT_EQ(skipped.sourceWords(), std::nullopt);
}

}  // namespace
}  // namespace velto::kit
