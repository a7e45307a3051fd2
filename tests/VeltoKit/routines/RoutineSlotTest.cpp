// A day's slots matched to runs, today's marks, the lists and the row words of entries.

#include "VeltoKit/routines/RoutineGroups.h"

#include <gtest/gtest.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "Platform/foundation/Date.h"
#include "VeltoKit/routines/RoutineRowWords.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using platform::Date;
using R = RoutineSlot::Result;

// Shared setting for the slot tests: a New York calendar and the instant of a 9:00 run. gtest
// builds a new fixture for each test, so a calendar moved by one test can't affect the next.
struct Slots : ::testing::Test {
    Slots() : ny(icu::TimeZone::createTimeZone("America/New_York"), icu::Locale("en_US"), status) {}
    // Must stay declared before ny: members are initialised in the order of declaration, and the
    // calendar's constructor reads and writes this status.
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar ny;
    static Date at(const char* text) { return *platform::iso8601::fast(text); }
    // 10 Mar 2025, a Monday; New York is on EDT (UTC-4).
    const Date nine = at("2025-03-10T13:00:00Z");
    // Runs every day at 9:00 in New York, so its time on the fixture's day is exactly nine.
    RoutineEntry daily(const char* id = "r1", const char* name = "Morning") const {
        Routine r;
        r.id = id;
        r.name = name;
        r.enabled = true;
        r.trigger = RoutineTrigger{RoutineTrigger::Days{RoutineTrigger::everyDay, "09:00"}};
        return RoutineEntry(r, "Claude", std::nullopt);
    }
    // The ran list is indexed by local hour and has a single run at index 9, so the counts say
    // that something ran around nine even when the list of runs is empty. The runs argument is
    // pasted in as a raw JSON array. By default the record starts at 04:00Z, local midnight.
    RoutineToday today(std::string runs, const char* from = "2025-03-10T04:00:00Z") const {
        return test::mustRead<RoutineToday>(std::string(R"({"routineId":"r1","from":")") + from + R"(","ran":[0,0,0,0,0,0,0,0,0,1],"runs":)" + runs + "}");
    }
};

// A run is matched to a slot by its distance from the due time: 90 seconds is near enough, 120 is
// not. Where a run has no dueAt its at is used, and of two matching runs the later one decides.
// The 192 seconds of the first case run from startedAt to endedAt, not from dueAt. With no match
// the result depends on the clock: later before the time, running just after it, then noRun if the
// record lists other runs, or notSeen if only the hour's count shows one.
TEST_F(Slots, MatchingRunsToTimes) {
    const auto entry = daily();
    const struct {
        const char* what;
        std::string runs;
        double minutesAfter;
        R result;
    } cases[] = {
        {"a run 90 s late", R"([{"id":"a","dueAt":"2025-03-10T13:01:30Z","outcome":"done","startedAt":"2025-03-10T13:00:00Z","endedAt":"2025-03-10T13:03:12Z"}])",
         10, R{R::Done{192}}},
        {"120 s is too far", R"([{"id":"a","dueAt":"2025-03-10T13:02:00Z","outcome":"done"}])", 10, R{R::Plain::noRun}},
        {"the later of two decides", R"([{"id":"a","dueAt":"2025-03-10T13:00:00Z","outcome":"done"},{"id":"b","at":"2025-03-10T13:00:30Z","outcome":"failed","detail":"timed out"}])",
         10, R{R::Failed{"timed out"}}},
        {"no time never matches", R"([{"id":"a","outcome":"done"}])", 10, R{R::Plain::noRun}},
        {"just due", "[]", 1, R{R::Plain::running}},
        {"no runs but counts", "[]", 10, R{R::Plain::notSeen}},
        {"stopped", R"([{"id":"a","dueAt":"2025-03-10T13:00:00Z","outcome":"stopped"}])", 10, R{R::Skipped{"Stopped"}}},
        {"not yet", "[]", -1, R{R::Plain::later}},
    };
    for (const auto& c : cases) {
        std::map<std::string, RoutineToday> records{{"r1", today(c.runs)}};
        // The slot stays at nine and only the present moves, so a negative number of minutes puts
        // the slot in the future.
        const Date now{nine.sinceReference + c.minutesAfter * 60};
        EXPECT_EQ(R::of(entry, nine, records, now, ny), c.result) << c.what;
    }
    EXPECT_EQ(R{R::Done{192}}.words(nine, nine), "took 3m 12s");
    // This detail is already a full phrase and stands alone; others, as on the next line, are put
    // after the word Failed.
    EXPECT_EQ(R{R::Failed{"Failed to start"}}.words(nine, nine), "Failed to start");
    EXPECT_EQ(R{R::Failed{"timed out"}}.words(nine, nine), "Failed \u00b7 timed out");
    EXPECT_EQ(R{R::Plain::later}.words(nine, Date{nine.sinceReference - 60}), "in 1m");
    // 59 seconds still reads as one minute, so a time ahead isn't shown as 0m.
    EXPECT_EQ(R{R::Plain::later}.words(nine, Date{nine.sinceReference - 59}), "in 1m");
    EXPECT_EQ(R{R::Plain::later}.words(nine, Date{nine.sinceReference - 5400}), "in 1h 30m");
    EXPECT_EQ(R{R::Skipped{"Stopped"}}.status(), StatusWord::gone);
}

TEST_F(Slots, RecordsOfAnotherDayFallBackToTheLastRun) {
    Routine r;
    r.id = "r1";
    r.name = "Morning";
    r.enabled = true;
    r.trigger = RoutineTrigger{RoutineTrigger::Days{RoutineTrigger::everyDay, "09:00"}};
    // The run comes 59 minutes and 59 seconds after the slot, the last second that still counts
    // for it. It has no start or end, so the expected Done carries no duration.
    r.lastRun = test::mustRead<RoutineRun>(R"({"id":"x","at":"2025-03-10T13:59:59Z","outcome":"done"})");
    const RoutineEntry entry(r, "Claude", std::nullopt);
    const Date later{nine.sinceReference + 7200};
    // This record starts at 6:00 local time and not at midnight, so it doesn't stand for the whole
    // day, and the routine's last run is asked instead.
    std::map<std::string, RoutineToday> sixAm{{"r1", today("[]", "2025-03-10T10:00:00Z")}};
    EXPECT_EQ(R::of(entry, nine, sixAm, later, ny), R{R::Done{}});
    // Exactly one hour after the slot is too late, so the last run no longer answers for it.
    r.lastRun->at = at("2025-03-10T14:00:00Z");
    EXPECT_EQ(R::of(RoutineEntry(r, "Claude", std::nullopt), nine, sixAm, later, ny), R{R::Plain::notSeen});
}

TEST_F(Slots, DaySlotsAndMarks) {
    auto off = daily("r3", "Off one");
    // The on state is held twice, in the entry and in the routine inside it, so both are changed
    // to keep them in step.
    off.isOn = false;
    std::get<Routine>(off.item).enabled = false;
    const std::vector<RoutineEntry> entries{daily("r1", "Routine 10"), daily("r2", "Routine 9"), off};
    // All three are due at the same instant, so the name decides the order. The last argument
    // keeps the slots of entries that are off; with false, further down, two remain.
    auto slots = RoutineSlot::on(nine, entries, {}, nine, ny, true);
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots[0].entry.name, "Off one");
    EXPECT_EQ(slots[1].entry.name, "Routine 9") << "numbers in names by value";
    EXPECT_EQ(slots[0].result, R{R::Plain::off});
    // The id joins the routine's id with the due time in seconds since 1970, so the same routine
    // has a different id on another day.
    EXPECT_EQ(slots[1].id(), "velto/r2@1741611600.0");
    EXPECT_EQ(dayWords(slots[0], nine, nine, ny), std::nullopt);
    EXPECT_EQ(dayWords(slots[1], nine, nine, ny), std::make_pair(std::string("Working"), StatusWord::working));
    // The same slot has words for its own day but none when the day before is passed.
    EXPECT_EQ(dayWords(slots[1], Date{nine.sinceReference - 86400}, nine, ny), std::nullopt);
    EXPECT_EQ(RoutineSlot::on(nine, entries, {}, nine, ny, false).size(), 2u);

    auto record = test::mustRead<RoutineToday>(R"({"routineId":"r1","from":"2025-03-10T04:00:00Z","ran":[0,0,0,0,0,0,0,0,0,1,2],"failed":[0,0,0,0,0,0,0,0,0,0,1]})");
    // The kit:: is needed because the new variable has the same name as the function and already
    // hides it in its own initialiser.
    const auto marks = *kit::marks(record, at("2025-03-10T18:30:00Z"), ny);  // 14:30
    EXPECT_EQ(marks[9], HourMark::ran);
    // Hour 10 has two runs and one failure, and the failure decides the mark.
    EXPECT_EQ(marks[10], HourMark::failed);
    // It is 14:30, so hour 14 has begun and is plainly empty, while hour 15 is the first still to
    // come.
    EXPECT_EQ(marks[14], HourMark::none);
    EXPECT_EQ(marks[15], HourMark::later);
    // The hours are added up: 1 and 2 make 3 ran. The record has no quiet list, which counts as 0.
    EXPECT_EQ(barWords(record), "Today: 3 ran, 0 found nothing, 1 failed");
    EXPECT_EQ(barWords(std::nullopt), "");
}

TEST_F(Slots, ListsGroupsAndCounts) {
    // A webhook has no times of its own, so the sorting here can only use the next run passed in.
    auto make = [](const char* id, const char* name, bool on, std::optional<Date> next, const char* computer, std::optional<std::string> project) {
        Routine r;
        r.id = id;
        r.name = name;
        r.enabled = on;
        r.machine = computer;
        r.project = std::move(project);
        r.nextRunAt = next;
        r.trigger = RoutineTrigger{RoutineTrigger::Webhook{}};
        return RoutineEntry(r, "Claude", std::nullopt);
    };
    const Date t = at("2025-03-10T15:00:00Z");
    // The first two share a next run and have names with numbers, so ties and number order both
    // show. Their projects differ in path but end in the same word, and the last entry is off.
    const std::vector<RoutineEntry> entries{make("a", "Backup 10", true, t, "", "work/site"),
                                            make("b", "Backup 2", true, t, "zeta", "home/site"),
                                            make("c", "Alpha", true, std::nullopt, "mini", std::nullopt),
                                            make("d", "Off", false, std::nullopt, "mini", "/")};
    auto names = [](const std::vector<RoutineEntry>& es) {
        std::vector<std::string> out;
        for (const auto& e : es) out.push_back(e.name);
        return out;
    };
    auto groups = RoutineGroups::make(entries, RoutineGrouping::none, RoutineSorting::nextRun, t, ny);
    ASSERT_EQ(groups.size(), 2u);
    // The off entry isn't in this first group. Equal times are ordered by name with numbers by
    // value, so 2 comes before 10, and an entry without a next run goes last.
    EXPECT_EQ(names(groups[0].entries), (std::vector<std::string>{"Backup 2", "Backup 10", "Alpha"}));
    auto byComputer = RoutineGroups::make(entries, RoutineGrouping::computer, RoutineSorting::name, t, ny);
    std::vector<std::string> titles;
    for (const auto& g : byComputer) titles.push_back(g.title);
    // An empty computer name counts as none, and that group comes after the named ones whatever
    // its title.
    EXPECT_EQ(titles, (std::vector<std::string>{"mini", "zeta", "No computer named"}));
    titles.clear();
    for (const auto& g : RoutineGroups::make(entries, RoutineGrouping::project, RoutineSorting::name, t, ny)) titles.push_back(g.title);
    // Groups go by the short project name, so work/site and home/site share one. The project / has
    // no shorter form and keeps its own, which also shows that entries that are off are grouped
    // here too.
    EXPECT_EQ(titles, (std::vector<std::string>{"/", "site", "No project"}));
    EXPECT_TRUE(RoutineGroups::make({}, RoutineGrouping::timeOfDay, RoutineSorting::name, t, ny).empty());
    // Here a tie goes to the earlier entry in the list, not to the lower name as in the sorted
    // group above.
    EXPECT_EQ(next(entries)->name, "Backup 10") << "the first of two equal times";

    // The entries that are off count too, making 4. The bot named in the second argument is listed
    // even though it has no entries.
    auto bots = RoutineBotCount::of(entries, "Hermes");
    ASSERT_EQ(bots.size(), 2u);
    EXPECT_EQ(bots[0], (RoutineBotCount{"Claude", BotID::unknown(""), 4}));
    EXPECT_EQ(bots[1], (RoutineBotCount{"Hermes", BotID::unknown("Hermes"), 0}));

    auto week = RoutineWeek::days(at("2025-03-16T16:00:00Z"), ny);  // a Sunday, the week of a clock change
    ASSERT_EQ(week.size(), 7u);
    // Weeks start on Monday, so Sunday the 16th belongs to the week of the 10th.
    EXPECT_EQ(platform::iso8601::writeSeconds(week.front()), "2025-03-10T04:00:00Z");
    EXPECT_EQ(platform::iso8601::writeSeconds(RoutineWeek::days(at("2025-03-10T16:00:00Z"), ny).front()), "2025-03-10T04:00:00Z");
    // 9 March closes the week that began on the 3rd, before the clock change, so that midnight is
    // at 05:00Z and not 04:00Z.
    EXPECT_EQ(platform::iso8601::writeSeconds(RoutineWeek::days(at("2025-03-09T16:00:00Z"), ny).front()), "2025-03-03T05:00:00Z");

    RoutineList list = test::mustRead<RoutineList>(R"({"routines":[
        {"id":"1","name":"b","enabled":true,"lastRun":{"id":"x","outcome":"skipped","reason":"quiet"}},
        {"id":"2","name":"a","enabled":false,"lastRun":{"id":"x","outcome":"failed"}},
        {"id":"3","name":"c","enabled":true,"lastRun":{"id":"x","outcome":"skipped","reason":"other"}}]})");
    EXPECT_EQ(counts(list), (RoutineCounts{2, 1, 1}));
    // By name a would come first, but it is off, so b leads the list.
    EXPECT_EQ(shown(list).front().name, "b");
}

TEST_F(Slots, FirstTimesAndTimeOfDay) {
    auto entry = daily();
    // The instant is 23:59 on the 10th in New York, after that day's run, so the search has to go
    // on into the next day.
    EXPECT_EQ(platform::iso8601::writeSeconds(*RoutineGroups::firstTime(entry, at("2025-03-11T03:59:00Z"), ny)),
              "2025-03-11T13:00:00Z") << "23:59 gives tomorrow's 9:00";
    // Each pair sits on either side of a border: Morning starts at 5:00, Afternoon at 12:00 and
    // Night at 19:00. Night runs over midnight, so 4:59 belongs to it as well.
    const char* clocks[] = {"04:59", "05:00", "11:59", "12:00", "18:59", "19:00"};
    const char* parts[] = {"Night", "Morning", "Morning", "Afternoon", "Afternoon", "Night"};
    for (int i = 0; i < 6; ++i) {
        Routine r;
        r.id = "x";
        r.name = "x";
        r.enabled = true;
        r.trigger = RoutineTrigger{RoutineTrigger::Days{RoutineTrigger::everyDay, clocks[i]}};
        auto groups = RoutineGroups::make({RoutineEntry(r, "", std::nullopt)}, RoutineGrouping::timeOfDay, RoutineSorting::nextRun, nine, ny);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].title, parts[i]) << clocks[i];
    }
}

TEST_F(Slots, TodayCounts) {
    // Two failures show how they are worded: the first is named and the rest are only counted. The
    // last slot is an hour after nine, which gives the 10:00 AM below.
    std::vector<RoutineSlot> slots{{daily("a", "Backup"), nine, R{R::Failed{"x"}}},
                                   {daily("b", "Two"), nine, R{R::Done{}}},
                                   {daily("c", "Three"), nine, R{R::Failed{"y"}}},
                                   {daily("d", "Four"), Date{nine.sinceReference + 3600}, R{R::Plain::later}}};
    RoutineTodayCounts counts(slots, {}, {}, nine, ny);
    EXPECT_EQ(counts.total, 4);
    EXPECT_EQ(counts.done, 1);
    EXPECT_EQ(counts.failedWords(), "failed \u00b7 Backup and 1 more");
    EXPECT_EQ(counts.laterWords(), "still to come \u00b7 next 10:00 AM");
    // With no slots the words lose their second half, so no dangling dot is shown.
    RoutineTodayCounts none({}, {}, {}, nine, ny);
    EXPECT_EQ(none.failedWords(), "failed");
    EXPECT_EQ(none.laterWords(), "still to come");
}

TEST(RoutineRowWords, ClockFunctionsByLocale) {
    // clockWords takes no calendar, so it depends on the process's default time zone. The test
    // sets that to UTC and keeps the old one to put back. adoptDefault takes ownership of the zone
    // it is given.
    std::unique_ptr<icu::TimeZone> saved(icu::TimeZone::createDefault());
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
    const Date morning = Date::fromUnix(1741597500), evening = Date::fromUnix(1741640700);  // 09:05 and 21:05 UTC
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar utc(icu::TimeZone::createTimeZone("UTC"), icu::Locale("en_US"), status);
    // In a 12-hour locale the clock words leave out AM and PM, so both instants read 9:05;
    // halfWords supplies the missing half, and has no value in a 24-hour locale.
    const struct {
        const char* locale;
        const char* morning;
        const char* evening;
        bool twelve;
    } cases[] = {
        {"en_US", "9:05", "9:05", true},
        {"en_GB", "09:05", "21:05", false},
        {"de_DE", "09:05", "21:05", false},
    };
    for (const auto& c : cases) {
        const icu::Locale locale(c.locale);
        EXPECT_EQ(clockWords(morning, locale), c.morning) << c.locale;
        EXPECT_EQ(clockWords(evening, locale), c.evening) << c.locale;
        EXPECT_EQ(uses12Hours(locale), c.twelve) << c.locale;
        EXPECT_EQ(halfWords(evening, locale, utc).has_value(), c.twelve) << c.locale;
    }
    EXPECT_EQ(halfWords(Date::fromUnix(1741607940), icu::Locale("en_US"), utc), "AM");  // 11:59
    EXPECT_EQ(halfWords(Date::fromUnix(1741608000), icu::Locale("en_US"), utc), "PM");  // 12:00
    // setDefault copies the zone, so saved still owns its own. The checks above are EXPECTs, which
    // don't leave the test early; an ASSERT that failed would leave UTC as the default for later
    // tests.
    icu::TimeZone::setDefault(*saved);
}

TEST_F(Slots, RowWords) {
    // The defaults give an ordinary routine on the computer studio; the cases change only the flag
    // or the check they are about.
    auto entry = [](RoutineTrigger t, bool service = false, std::optional<std::string> check = {}, bool scriptOnly = false) {
        Routine r;
        r.id = "r";
        r.name = "R";
        r.enabled = true;
        r.machine = "studio";
        r.trigger = std::move(t);
        r.service = service;
        r.check = std::move(check);
        r.scriptOnly = scriptOnly;
        return RoutineEntry(r, "Claude", std::nullopt);
    };
    using T = RoutineTrigger;
    const auto failedEvent = entry(T{T::Event{RoutineEvent::fromRaw("run.failed"), {}, {}}});
    EXPECT_EQ(rowWhen(failedEvent), "When a bot's reply fails");
    EXPECT_EQ(rowLine(failedEvent, true), "Claude \u00b7 When a bot's reply fails \u00b7 studio");
    EXPECT_EQ(rowLine(failedEvent, false), "Claude \u00b7 When a bot's reply fails");
    EXPECT_EQ(rowWhen(entry(T{T::Webhook{}})), "When called");
    EXPECT_EQ(rowWhen(entry(T{T::Days{{1, 2, 3, 4, 5}, "09:00"}})), "Weekdays 9:00 AM");
    // A check adds its words to the cadence, while oftenWords on the next line gives the bare
    // interval.
    EXPECT_EQ(cadenceWords(entry(T{T::Hours{1, 0}}, false, "/c.sh")), "every hour \u00b7 check first");
    EXPECT_EQ(oftenWords(entry(T{T::Hours{1, 0}}, false, "/c.sh")), "Every hour");
    EXPECT_EQ(cadenceWords(entry(T{T::Cron{"0 */3 * * *"}})), "Every 3 hours");
    HermesCronJob ninety;
    // The values are given by position, so the order of the schedule's fields matters here; the 90
    // is the interval in minutes.
    ninety.schedule = {HermesCronSchedule::Kind::interval, "", {}, 90, {}};
    EXPECT_EQ(cadenceWords(RoutineEntry(ninety, std::nullopt, std::nullopt, nine, ny)), "every 90 min");
    // Being a service hides both the hourly trigger and the check.
    EXPECT_EQ(cadenceWords(entry(T{T::Hours{1, 0}}, true, "/c.sh")), "keeps running");
    EXPECT_EQ(cadenceWords(entry(T{T::Days{T::everyDay, "09:00"}})), "daily");
    // The line of an hourly routine leaves out when it runs, unlike that of the event above.
    EXPECT_EQ(rowLine(entry(T{T::Hours{1, 0}}), true), "Claude \u00b7 studio");
    EXPECT_EQ(whatSymbol(entry(T{T::Hours{1, 0}}, false, "  ")), "checklist");
    HermesCronJob job;
    job.script = "  ";
    job.state = "error";
    EXPECT_EQ(whatSymbol(RoutineEntry(job, std::nullopt, std::nullopt, nine, ny)), "text.bubble");
    EXPECT_TRUE(needsLook(RoutineEntry(job, std::nullopt, std::nullopt, nine, ny))) << "even when off";

    // The three lists are separate counts, so 3 ran, 9 quiet and 1 failed make 13 in all. With a
    // check, the quiet ones didn't wake the bot, which leaves 3 + 1 = 4. For a service the same 13
    // are worded as stops.
    auto record = test::mustRead<RoutineToday>(R"({"routineId":"r","from":"2025-03-10T04:00:00Z","ran":[3],"quiet":[9],"failed":[1]})");
    EXPECT_EQ(repeatingWords(entry(T{T::Hours{1, 0}}), record, nine, ny), "13 runs \u00b7 1 failed");
    EXPECT_EQ(repeatingWords(entry(T{T::Hours{1, 0}}, false, "/c.sh"), record, nine, ny), "13 checks \u00b7 woke Claude 4\u00d7");
    EXPECT_EQ(repeatingWords(entry(T{T::Hours{1, 0}}, true), record, nine, ny), "13 stops today \u00b7 1 failed");
    EXPECT_EQ(repeatingWords(entry(T{T::Hours{1, 0}}), test::mustRead<RoutineToday>(R"({"routineId":"r","from":"2025-03-10T10:00:00Z"})"), nine, ny),
              "Hasn't run yet");
    // A service has no next time to show, so its computer is named; the hourly routine has no next
    // run set and gives an empty text.
    EXPECT_EQ(repeatingNext(entry(T{T::Hours{1, 0}}, true)), "studio");
    EXPECT_EQ(repeatingNext(entry(T{T::Hours{1, 0}})), "");
}

}  // namespace
}  // namespace velto::kit
