// Cadences and trigger editing: calendar shapes, switching, picker dates, one-time days, summaries.

#include <memory>

#include <gtest/gtest.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "Platform/foundation/Date.h"
#include "VeltoKit/routines/Routine.h"
#include "VeltoKit/routines/RoutineTrigger.h"

namespace velto::kit {
namespace {

using T = RoutineTrigger;
using C = RoutineCadence::Case;
using platform::Date;

struct Cadences : ::testing::Test {
    // The calendar takes ownership of the zone pointer passed to it, so nothing here deletes it.
    Cadences() : ny(icu::TimeZone::createTimeZone("America/New_York"), icu::Locale("en_US"), status) {}
    // Must stay above ny: members are initialised in declaration order, and the ICU constructor
    // needs the status to hold U_ZERO_ERROR before it runs.
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar ny;
    // Dereferences the parse result unchecked, so the text has to be a valid ISO date.
    static Date at(const char* text) { return *platform::iso8601::fast(text); }
    static std::string iso(Date d) { return platform::iso8601::writeMillis(d); }
    static T cron(const char* e) { return {T::Cron{e}}; }
};

TEST_F(Cadences, ShapesAndCadences) {
    // Building a monthly trigger holds the day within 1 to 28, days found in every month: 31
    // becomes 28, and 0 becomes 1 on the next line.
    EXPECT_EQ(T::monthly(31, "9:05"), cron("5 9 28 * *"));
    EXPECT_EQ(T::monthly(0, "09:00"), cron("0 9 1 * *"));
    // 16:00 UTC is noon on 15 April in New York, which gives the day and month. The time 25:75 is
    // held to 23:59, hence minute 59 and hour 23.
    EXPECT_EQ(T::once(at("2025-04-15T16:00:00Z"), "25:75", ny), cron("59 23 15 4 *"));
    // Reading is looser than building: day 31 still counts as monthly. A weekday limit beside the
    // day, or month 13, makes the expression custom, and triggers with no schedule report days.
    const struct {
        T trigger;
        C cadence;
    } cases[] = {
        {cron("0 9 31 * *"), C::monthly},
        {cron("0 9 1 * 1-5"), C::custom},
        {cron("0 9 1 13 *"), C::custom},
        {cron("30 9 15 4 *"), C::once},
        {{T::Hours{2, 0}}, C::hours},
        {{T::Webhook{}}, C::days},
        {{T::Event{RoutineEvent::fromRaw("task.added"), {}, {}}}, C::days},
    };
    for (const auto& c : cases) EXPECT_EQ(c.trigger.cadence(), RoutineCadence(c.cadence)) << c.trigger.words(nullptr);
    EXPECT_EQ(cron("0 9 31 * *").monthlyDay(), (T::MonthlyDay{31, "09:00"}));
    EXPECT_EQ(cron("30 9 15 4 *").onceDate(), (T::OnceDate{4, 15, "09:30"}));
    // Missing minutes read as 0, and text that is no clock time falls back to 9:00.
    EXPECT_EQ(T::readClock("7"), std::make_pair(int64_t{7}, int64_t{0}));
    EXPECT_EQ(T::readClock("noon"), std::make_pair(int64_t{9}, int64_t{0}));
    // The edges are checked from both sides: morning starts at 5, and 18 is the last afternoon
    // hour before night.
    EXPECT_EQ(TimeOfDay::ofHour(4), TimeOfDay(TimeOfDay::Case::night));
    EXPECT_EQ(TimeOfDay::ofHour(5), TimeOfDay(TimeOfDay::Case::morning));
    EXPECT_EQ(TimeOfDay::ofHour(18), TimeOfDay(TimeOfDay::Case::afternoon));
    EXPECT_EQ(TimeOfDay::ofHour(19), TimeOfDay(TimeOfDay::Case::night));
}

TEST_F(Cadences, Switching) {
    const Date now = at("2025-11-02T16:00:00Z");  // 2 Nov, the day New York's clocks go back
    // The old time is carried over where there is one; a webhook has none and gets 09:00. Weekdays
    // are sorted, so 5,1,3 becomes 1,3,5, and a full week becomes a star. At 11:00 in New York
    // 07:30 has passed, so the one-time row lands on 3 November. Switching to hours gives 6 and 0,
    // dropping the 30 minutes.
    const struct {
        T from;
        C to;
        T result;
    } cases[] = {
        {cron("30 9 15 4 *"), C::custom, cron("30 9 * * 1-5")},
        {{T::Hours{1, 15}}, C::custom, cron("15 * * * *")},
        {{T::Hours{4, 15}}, C::custom, cron("15 */4 * * *")},
        {{T::Days{{5, 1, 3}, "07:30"}}, C::custom, cron("30 7 * * 1,3,5")},
        {{T::Days{{6, 5, 4, 3, 2, 1, 0}, "07:30"}}, C::custom, cron("30 7 * * *")},
        {cron("1 2 3 4 5"), C::custom, cron("1 2 3 4 5")},
        {{T::Webhook{}}, C::monthly, cron("0 9 1 * *")},
        {{T::Days{{1}, "07:30"}}, C::once, cron("30 7 3 11 *")},
        {{T::Days{{1}, "07:30"}}, C::hours, {T::Hours{6, 0}}},
        {cron("5 9 28 * *"), C::days, {T::Days{T::everyDay, "09:05"}}},
    };
    for (const auto& c : cases) {
        const T switched = c.from.switched(c.to, now, ny);
        EXPECT_EQ(switched, c.result) << c.from.words(nullptr);
        // A cron trigger switched to custom is checked by its expression alone; the other rows
        // must also read back as the cadence asked for.
        if (c.to != C::custom || !std::holds_alternative<T::Cron>(c.from.value))
            EXPECT_EQ(switched.cadence(), RoutineCadence(c.to));
    }
}

TEST_F(Cadences, PickerDatesAndOneTimeDays) {
    const Date spring = at("2025-03-09T15:00:00Z");
    // Clocks jump from 2:00 to 3:00 that day, so 02:30 gives 3:00 daylight time, which is 07:00
    // UTC, and not 3:30.
    EXPECT_EQ(iso(T::pickerDate("02:30", spring, ny)), "2025-03-09T07:00:00.000Z") << "skipped: the next time that exists";
    // 01:30 comes at 05:30 UTC and again at 06:30 UTC. The picker takes the earlier, while
    // clockText below gives 01:30 for the later one too.
    EXPECT_EQ(iso(T::pickerDate("01:30", at("2025-11-02T15:00:00Z"), ny)), "2025-11-02T05:30:00.000Z") << "repeated: the first";
    EXPECT_EQ(T::clockText(at("2025-11-02T06:30:00Z"), ny), "01:30");
    const Date march20 = at("2025-03-20T16:00:00Z");
    // 10 March has passed by 20 March 2025, so the day moves to 2026. The result is New York
    // midnight, 04:00 UTC in daylight time.
    EXPECT_EQ(iso(*cron("0 9 10 3 *").onceDay(march20, ny)), "2026-03-10T04:00:00.000Z");
    // The current day still counts, even though it is noon and 09:00 is over.
    EXPECT_EQ(iso(*cron("0 9 20 3 *").onceDay(march20, ny)), "2025-03-20T04:00:00.000Z");
    // Without a month the expression is monthly, so there is no single day to give.
    EXPECT_EQ(cron("0 9 20 * *").onceDay(march20, ny), std::nullopt);
}

TEST_F(Cadences, Summaries) {
    Routine r;
    r.trigger = {T::Days{T::everyDay, "09:00"}};
    r.machine = "studio";
    r.project = "work/site";
    auto site = [](const std::string&) { return std::string("Site"); };
    EXPECT_EQ(r.summaryWords("Ana", site), "Ana does this every day at 9:00 AM, on studio, in Site.");
    Routine script;
    script.trigger = r.trigger;
    script.scriptOnly = true;
    script.check = "/s.sh";
    // A script-only summary leaves out the bot's name. With the flag off again below, the bot is
    // named and the check path goes unmentioned.
    EXPECT_EQ(script.summaryWords("Ana", site), "Runs a script every day at 9:00 AM. No bot is woken.");
    script.trigger = {T::Days{{1}, "09:00"}};
    script.scriptOnly = false;
    EXPECT_EQ(script.summaryWords("Ana", site), "Ana does this on Mondays at 9:00 AM.");
    script.trigger = cron("30 9 3 * *");
    EXPECT_EQ(script.summaryWords("Ana", site), "Ana does this monthly on the 3rd at 9:30 AM.");
    // 11, 12 and 13 take "th" despite their last digits, while 21, 22 and 23 go by the last digit
    // again.
    const std::pair<int, const char*> ordinals[] = {{1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {11, "11th"}, {12, "12th"},
                                                     {13, "13th"}, {21, "21st"}, {22, "22nd"}, {23, "23rd"}};
    for (auto [day, word] : ordinals)
        EXPECT_EQ(T{T::Cron{"0 9 " + std::to_string(day) + " * *"}}.plainWords(nullptr), std::string("Monthly on the ") + word + " at 9:00 AM");
}

}  // namespace
}  // namespace velto::kit
