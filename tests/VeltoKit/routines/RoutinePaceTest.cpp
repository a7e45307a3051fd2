// Cron reading, pace, and a day's run times across New York's and Santiago's clock changes.

#include "VeltoKit/routines/RoutinePace.h"

#include <memory>

#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "Platform/foundation/CalendarDays.h"
#include "Platform/foundation/Date.h"
#include "VeltoKit/routines/HermesCronList.h"
#include "VeltoKit/routines/Routine.h"

namespace velto::kit {
namespace {

using platform::Date;
using Values = std::vector<std::int64_t>;

// ICU's calendar takes ownership of the zone that createTimeZone returns, so nothing here deletes
// it. The status check is an EXPECT because the function has to return a value, and gtest's ASSERT
// macros only work in functions returning void.
std::unique_ptr<icu::Calendar> calendarIn(const char* zone) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> cal(
        new icu::GregorianCalendar(icu::TimeZone::createTimeZone(zone), icu::Locale("en_US"), status));
    EXPECT_TRUE(U_SUCCESS(status));
    return cal;
}

// "2025-03-09T07:00:00Z" style, for readable expectations.
std::string iso(Date d) { return platform::iso8601::writeMillis(d); }

// The text must be one that fast can read, because the result is dereferenced without a check. The
// literals are in UTC, so a test names the local hour in a comment where it matters.
Date at(const char* text) { return *platform::iso8601::fast(text); }

std::vector<std::string> isos(const std::vector<Date>& dates) {
    std::vector<std::string> out;
    for (auto d : dates) out.push_back(iso(d));
    return out;
}

// The routine is enabled because times gives nothing for a disabled one unless its last argument
// is true. Tests of the off state clear the flag themselves.
Routine routine(RoutineTrigger trigger) {
    Routine r;
    r.id = "r";
    r.name = "R";
    r.enabled = true;
    r.trigger = std::move(trigger);
    return r;
}

Routine cron(std::string expr) { return routine({RoutineTrigger::Cron{std::move(expr)}}); }

// Each case gives a field's text, the range it may use and the values expected, in rising order
// without repeats; nullopt means the field is refused. A start with a step runs to the top of the
// range, so 5/15 in 0 to 59 gives 5, 20, 35 and 50. Empty pieces between separators are dropped,
// so -3 reads as 3, but a field with nothing left is refused. The steps near the 64-bit limit show
// that adding the step to the start must not wrap: 59 with the largest step gives just 59.
TEST(CronFields, ReadsFields) {
    const std::vector<std::string_view> names{"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
    const struct {
        const char* text;
        std::int64_t low, high;
        std::optional<Values> values;
    } cases[] = {
        {"5/15", 0, 59, Values{5, 20, 35, 50}},
        {"1-5/2", 0, 59, Values{1, 3, 5}},
        {"1-3-5", 0, 59, Values{1}},
        {"/5", 0, 59, Values{5}},
        {"*/20,7", 0, 59, Values{0, 7, 20, 40}},
        {"+3", 0, 59, Values{3}},
        {"mon-FRI", 0, 7, Values{1, 2, 3, 4, 5}},
        {"60", 0, 59, std::nullopt},
        {"5-1", 1, 31, std::nullopt},
        {"*/0", 0, 59, std::nullopt},
        {"1/2/3", 0, 59, std::nullopt},
        {"", 0, 59, std::nullopt},
        {",,", 0, 59, std::nullopt},
        {"-", 0, 59, std::nullopt},
        {"-3", 0, 59, Values{3}},
        {"*/99999999999999999999", 0, 59, std::nullopt},
        {"*/9223372036854775807", 0, 59, Values{0}},
        {"59/9223372036854775807", 0, 59, Values{59}},
        {"7,7,,7,3,7", 0, 59, Values{3, 7}},
        {"60,60", 0, 59, std::nullopt},
    };
    // Names are passed only for the range 0 to 7, the weekday field, where a name's position in
    // the list is its value: sun is 0 and fri is 5. Other ranges get an empty list.
    for (const auto& c : cases)
        EXPECT_EQ(CronFields::field(c.text, c.low, c.high, c.low == 0 && c.high == 7 ? names : std::vector<std::string_view>{}),
                  c.values)
            << c.text;
}

TEST(CronFields, ParseAndTheDaysThatCount) {
    // Out-of-range values, a backward range, a step of zero and a month given by name are refused,
    // and so are four or six fields in place of five.
    for (const char* bad : {"60 * * * *", "0 9 * * 1-8", "0 9 * *", "0 9 5-1 * *", "*/0 * * * *", "0 9 * JAN *", "0 9 * * * *"})
        EXPECT_EQ(CronFields::parse(bad), std::nullopt) << bad;
    // With both the day of the month and the weekday restricted, either match is enough.
    // clockTimes takes the day, the month and the weekday: 1 May passes by its date, 2 May on
    // weekday 1 by its weekday, and 2 May on weekday 2 by neither.
    auto f = *CronFields::parse("0 9 1,15 * 1");
    EXPECT_EQ(f.clockTimes(1, 5, 3).size(), 1u) << "the 1st";
    EXPECT_EQ(f.clockTimes(2, 5, 1).size(), 1u) << "a Monday";
    EXPECT_TRUE(f.clockTimes(2, 5, 2).empty());
    // 7, SUN and 0 all have to match weekday 0, the form in which clockTimes is asked, so a 7 must
    // not be left as a value of its own that matches no day.
    for (const char* sunday : {"0 9 * * 7", "0 9 * * SUN", "0 9 * * 0"}) {
        auto s = *CronFields::parse(sunday);
        EXPECT_EQ(s.clockTimes(9, 3, 0).size(), 1u) << sunday;
        EXPECT_TRUE(s.clockTimes(10, 3, 1).empty()) << sunday;
    }
    EXPECT_TRUE(CronFields::parse("0 9 * 2 *")->clockTimes(9, 3, 0).empty()) << "another month";
}

// Reading after reading, each expression gives its own fields, whatever was read before it.
TEST(CronFields, EachReadingIsItsExpressions) {
    // The order of the rows is the test: the same text twice running, then another, then the first
    // again, with unreadable texts between good ones. A result carried over from an earlier
    // reading would show as the wrong minutes.
    const struct {
        const char* text;
        std::optional<Values> minutes;
    } readings[] = {
        {"0 9 * * *", Values{0}},  {"0 9 * * *", Values{0}},   {"5 9 * * *", Values{5}}, {"0 9 * * *", Values{0}},
        {"0 9 * *", std::nullopt}, {"0 9 * *  *", Values{0}},  {"", std::nullopt},       {"7,3 9 * * *", Values{3, 7}},
    };
    for (const auto& r : readings) {
        auto fields = CronFields::parse(r.text);
        // An unreadable expression is compared as nullopt, so fields is not dereferenced when
        // parse gave nothing.
        EXPECT_EQ(fields ? std::optional(fields->minutes) : std::nullopt, r.minutes) << r.text;
    }
    // Both have minute 0, so the minutes checked above couldn't tell them apart; this compares the
    // whole reading, weekday included.
    EXPECT_NE(CronFields::parse("0 9 * * 1"), CronFields::parse("0 9 * * 2"));
}

TEST(RoutinePace, OfTriggersAndSchedules) {
    // Builds a job with only its schedule filled in, so the pace can come from nothing but the
    // kind, the minutes and the expression.
    auto hermes = [](HermesCronSchedule::Kind kind, std::optional<std::int64_t> minutes, std::optional<std::string> expr) {
        HermesCronJob j;
        j.schedule.kind = kind;
        j.schedule.minutes = minutes;
        j.schedule.expr = std::move(expr);
        return RoutinePace::of(j);
    };
    using K = HermesCronSchedule::Kind;
    // The expression alone would repeat every 5 minutes; the service flag has to win over it.
    Routine service = cron("*/5 * * * *");
    service.service = true;
    // The border between repeating and set times lies at 120 minutes: every 2 hours and an
    // interval of 120 or less repeat, while 121 minutes or 3 hours count as set times. A cron also
    // has to go on through the day, so quarter hours limited to 9 and 10 o'clock, eight runs, are
    // set times. INT64_MAX hours can't be turned into minutes in 64 bits and must still land on
    // set times, not on a wrapped small number. Whatever can't be read or has no usable interval
    // is on demand.
    const struct {
        const char* what;
        RoutinePace pace;
        RoutinePace expected;
    } cases[] = {
        {"every 5 minutes", RoutinePace::of(cron("*/5 * * * *")), RoutinePace::repeating(5)},
        {"every 2 hours", RoutinePace::of(cron("0 */2 * * *")), RoutinePace::repeating(120)},
        {"every 3 hours", RoutinePace::of(cron("0 */3 * * *")), RoutinePace::setTimes()},
        {"eight quarter hours", RoutinePace::of(cron("*/15 9-10 * * mon-fri")), RoutinePace::setTimes()},
        {"unreadable", RoutinePace::of(cron("60 * * * *")), RoutinePace::onDemand()},
        {"service", RoutinePace::of(service), RoutinePace::keepsRunning()},
        {"hours 2", RoutinePace::of(routine({RoutineTrigger::Hours{2, 5}})), RoutinePace::repeating(120)},
        {"hours 3", RoutinePace::of(routine({RoutineTrigger::Hours{3, 5}})), RoutinePace::setTimes()},
        {"hours past 64 bits", RoutinePace::of(routine({RoutineTrigger::Hours{INT64_MAX, 0}})), RoutinePace::setTimes()},
        {"days", RoutinePace::of(routine({RoutineTrigger::Days{{1}, "09:00"}})), RoutinePace::setTimes()},
        {"webhook", RoutinePace::of(routine({RoutineTrigger::Webhook{}})), RoutinePace::onDemand()},
        {"hermes once", hermes(K::once, {}, {}), RoutinePace::setTimes()},
        {"hermes unknown", hermes(K::unknown, 5, {}), RoutinePace::onDemand()},
        {"hermes interval none", hermes(K::interval, {}, {}), RoutinePace::onDemand()},
        {"hermes interval 0", hermes(K::interval, 0, {}), RoutinePace::onDemand()},
        {"hermes interval 30", hermes(K::interval, 30, {}), RoutinePace::repeating(30)},
        {"hermes interval 121", hermes(K::interval, 121, {}), RoutinePace::setTimes()},
        {"hermes cron without expr", hermes(K::cron, {}, {}), RoutinePace::onDemand()},
        {"hermes cron", hermes(K::cron, {}, "* * * * *"), RoutinePace::repeating(1)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.pace, c.expected) << c.what;
    // A service counts as repeating although it has no interval in minutes.
    EXPECT_TRUE(RoutinePace::keepsRunning().isRepeating());
    EXPECT_FALSE(RoutinePace::setTimes().isRepeating());
}

// The day passed to times is just an instant within it; the calendar's zone decides which local
// day that is. Weekday 0 is Sunday, which both dates are.
TEST(RoutineTimes, ClockChangesInNewYork) {
    auto ny = calendarIn("America/New_York");
    const Date spring = at("2025-03-09T15:00:00Z");  // a Sunday: 2:00 EST became 3:00 EDT
    const Date autumn = at("2025-11-02T15:00:00Z");  // a Sunday: 2:00 EDT became 1:00 EST
    using S = std::vector<std::string>;
    // On the spring day 2:00 EST is 07:00Z, the same instant as 3:00 EDT, so 2:00 and 2:30 both
    // move there and must collapse into one time. On the autumn day 1:30 comes first in EDT, at
    // 05:30Z, and the second at 06:30Z is left out. Every 8 hours follows the wall clock: 0:15 EDT
    // is 04:15Z but 8:15 EST is 13:15Z, nine hours later.
    const struct {
        const char* what;
        Routine routine;
        Date day;
        S times;
    } cases[] = {
        {"skipped 2:30 runs at 3:00 EDT", routine({RoutineTrigger::Days{{0}, "02:30"}}), spring, S{"2025-03-09T07:00:00.000Z"}},
        {"repeated 1:30 runs at the first", routine({RoutineTrigger::Days{{0}, "01:30"}}), autumn, S{"2025-11-02T05:30:00.000Z"}},
        {"two skipped times are one instant", cron("0,30 2 * * *"), spring, S{"2025-03-09T07:00:00.000Z"}},
        {"25:00 gives no time", routine({RoutineTrigger::Days{{0}, "25:00"}}), spring, S{}},
        {"one number gives no time", routine({RoutineTrigger::Days{{0}, "9"}}), spring, S{}},
        {"three numbers give no time", routine({RoutineTrigger::Days{{0}, "9:30:00"}}), spring, S{}},
        {"another weekday", routine({RoutineTrigger::Days{{1}, "09:00"}}), spring, S{}},
        {"every 8 hours", routine({RoutineTrigger::Hours{8, 15}}), autumn,
         S{"2025-11-02T04:15:00.000Z", "2025-11-02T13:15:00.000Z", "2025-11-02T21:15:00.000Z"}},
        {"repeating gives none", cron("*/5 * * * *"), spring, S{}},
        {"weekday quarter hours on a Sunday", cron("*/15 9-10 * * mon-fri"), spring, S{}},
    };
    for (const auto& c : cases) EXPECT_EQ(isos(times(c.routine, c.day, *ny)), c.times) << c.what;
    // Four quarters in each of two hours make 8 on a Monday; the line below gets 8 from the hours
    // 0, 3 and so on up to 21.
    EXPECT_EQ(times(cron("*/15 9-10 * * mon-fri"), at("2025-03-10T15:00:00Z"), *ny).size(), 8u);
    EXPECT_EQ(times(cron("0 */3 * * *"), at("2025-03-10T15:00:00Z"), *ny).size(), 8u);
    Routine off = cron("0 9 * * *");
    off.enabled = false;
    EXPECT_TRUE(times(off, spring, *ny).empty());
    // The last argument asks for the times a routine would have if it were on.
    EXPECT_EQ(times(off, spring, *ny, true).size(), 1u);
}

TEST(RoutineTimes, HermesIntervalsAndOnceAcrossClockChanges) {
    auto ny = calendarIn("America/New_York");
    HermesCronJob j;
    j.enabled = true;
    j.schedule.kind = HermesCronSchedule::Kind::interval;
    j.schedule.minutes = 121;
    // The next run is the anchor, and the interval is stepped both ways from it within the local
    // day, here 05:00Z to 04:00Z the next day, 23 hours. Four steps of 121 minutes back are 8 h 4
    // min, giving 05:56Z, and six fit forward, so 4 + 1 + 6 is 11.
    j.nextRunAt = at("2025-03-09T14:00:00Z");  // 10:00 EDT
    auto spring = times(j, at("2025-03-09T12:00:00Z"), *ny);
    ASSERT_EQ(spring.size(), 11u);
    EXPECT_EQ(iso(spring.front()), "2025-03-09T05:56:00.000Z");  // 0:56 EST
    // With no next run the last run becomes the anchor. This day lasts 25 hours, from 04:00Z to
    // 05:00Z: five steps back reach 04:55Z and six fit forward, so there are 12.
    j.nextRunAt.reset();
    j.lastRunAt = at("2025-11-02T15:00:00Z");  // 10:00 EST
    auto autumn = times(j, at("2025-11-02T12:00:00Z"), *ny);
    ASSERT_EQ(autumn.size(), 12u);
    EXPECT_EQ(iso(autumn.front()), "2025-11-02T04:55:00.000Z");  // 0:55 EDT
    // The steps are elapsed time, not wall clock time, so the gap stays at 7260 seconds even over
    // the repeated hour.
    for (std::size_t i = 1; i < autumn.size(); ++i) EXPECT_EQ(autumn[i].sinceReference - autumn[i - 1].sinceReference, 121 * 60.0);

    // The last run itself lies on the day asked for, yet an interval this long gives no times;
    // turning it into seconds must not overflow on the way.
    j.schedule.minutes = INT64_MAX;
    EXPECT_TRUE(times(j, at("2025-11-02T12:00:00Z"), *ny).empty()) << "no overflow, no time";
    j.lastRunAt.reset();
    j.schedule.minutes = 121;
    EXPECT_TRUE(times(j, at("2025-11-02T12:00:00Z"), *ny).empty()) << "no anchor";

    HermesCronJob once;
    once.enabled = true;
    once.schedule.kind = HermesCronSchedule::Kind::once;
    // In UTC this is already 3 November. The single run must be listed on the 2nd, the local day,
    // and not on the 3rd as well.
    once.schedule.runAt = at("2025-11-03T04:30:00Z");  // 23:30 EST on 2 Nov
    EXPECT_EQ(times(once, at("2025-11-02T12:00:00Z"), *ny).size(), 1u);
    EXPECT_TRUE(times(once, at("2025-11-03T12:00:00Z"), *ny).empty());
}

TEST(RoutineTimes, WhereMidnightIsSkipped) {
    auto santiago = calendarIn("America/Santiago");
    // The clock moved from UTC-4 to UTC-3, so the day starts at 1:00 local time, which is 04:00Z.
    // Code that takes 0:00 as the start of a day would be wrong here.
    const Date day = at("2024-09-08T15:00:00Z");  // a Sunday; the clock went from 0:00 to 1:00
    EXPECT_EQ(iso(*platform::startOfDay(*santiago, day)), "2024-09-08T04:00:00.000Z");
    EXPECT_EQ(isos(times(routine({RoutineTrigger::Days{{0}, "00:30"}}), day, *santiago)),
              (std::vector<std::string>{"2024-09-08T04:00:00.000Z"}));
    // The missing 0:00 moves to 1:00 and is kept, so there are still eight times. The second, 3:00
    // at UTC-3, is 06:00Z, only two hours after the first.
    auto threeHourly = times(cron("0 */3 * * *"), day, *santiago);
    ASSERT_EQ(threeHourly.size(), 8u);
    EXPECT_EQ(iso(threeHourly[0]), "2024-09-08T04:00:00.000Z") << "0:00 doesn't exist; 1:00 does";
    EXPECT_EQ(iso(threeHourly[1]), "2024-09-08T06:00:00.000Z");
}

TEST(RoutineTimes, HostileExpressionsEndQuickly) {
    auto ny = calendarIn("America/New_York");
    // A megabyte of digits makes one piece where five are needed, and the megabyte of commas below
    // makes a first field without a single value. Both must be refused as unreadable, not treated
    // as a schedule.
    const std::string huge(1 << 20, '1');
    for (const std::string& expr : {huge, std::string("*/99999999999999999999 * * * *"), std::string(1 << 20, ',') + " * * * *"}) {
        EXPECT_EQ(CronFields::parse(expr), std::nullopt);
        EXPECT_EQ(RoutinePace::of(cron(expr)), RoutinePace::onDemand());
    }
    // Only hour 0 is left in the day with a step this large, and adding the step to it must
    // neither wrap nor loop.
    EXPECT_EQ(times(routine({RoutineTrigger::Hours{INT64_MAX, 0}}), at("2025-03-10T15:00:00Z"), *ny).size(), 1u);
}

}  // namespace
}  // namespace velto::kit
