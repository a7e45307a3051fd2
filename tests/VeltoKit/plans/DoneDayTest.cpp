/*
 * Checks how finished steps are gathered into titled day groups, and how a step names its place.
 * The steps go through DoneStep::byDay with a fixed present moment and an ICU calendar, whose time
 * zone decides where each day begins. The groups that come back are cut down to titles and step
 * ids, so one comparison covers grouping, wording and order.
 */
#include <memory>

#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "Platform/foundation/Date.h"
#include "VeltoKit/plans/DoneDayGroup.h"

namespace velto::kit {
namespace {

using platform::Date;

// The parse result is dereferenced unchecked, so the text must be a valid ISO 8601 time without
// fractional seconds.
Date utc(const char* iso) { return *platform::iso8601::withoutFraction(iso); }

std::unique_ptr<icu::Calendar> zoned(const char* zone) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU's createInstance takes ownership of the time zone made here, so it must not be deleted
    // separately. The caller owns the calendar.
    std::unique_ptr<icu::Calendar> cal(
        icu::Calendar::createInstance(icu::TimeZone::createTimeZone(zone), icu::Locale("en_US"), status));
    EXPECT_TRUE(U_SUCCESS(status));
    return cal;
}

DoneStep doneStep(std::string id, std::optional<Date> doneAt) {
    DoneStep s;
    s.id = id;
    s.title = "Step " + id;
    s.doneAt = doneAt;
    return s;
}

// Titles, each with the ids of its steps.
std::vector<std::pair<std::string, std::vector<std::string>>> dayShape(const std::vector<DoneDayGroup>& groups) {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (const auto& g : groups) {
        // Each group starts with an empty id list, which the inner loop then fills through back().
        out.emplace_back(g.title, std::vector<std::string>{});
        for (const auto& s : g.steps) out.back().second.push_back(s.id);
    }
    return out;
}

// Wednesday 11 March 2026, 11:00 in New York (daylight time since Sunday), 00:00 on Thursday in Tokyo.
const Date wednesday = utc("2026-03-11T15:00:00Z");

TEST(DoneStepsByDay, TodayYesterdayWeekdaysThenShortDatesNewestFirst) {
    auto newYork = zoned("America/New_York");
    // The input is deliberately out of order, with undated steps first and in the middle, so the
    // expected order has to come from byDay.
    std::vector<DoneStep> steps{
        doneStep("none-1", std::nullopt),
        doneStep("six-days", utc("2026-03-05T17:00:00Z")),
        doneStep("midnight", utc("2026-03-11T04:00:00Z")),
        doneStep("late-yesterday", utc("2026-03-11T03:59:00Z")),
        doneStep("seven-days", utc("2026-03-04T23:00:00Z")),
        doneStep("future", utc("2026-03-12T18:00:00Z")),
        doneStep("none-2", std::nullopt),
        doneStep("two-days", utc("2026-03-09T12:00:00Z")),
        doneStep("midnight-too", utc("2026-03-11T04:00:00Z")),
    };
    using Groups = std::vector<std::pair<std::string, std::vector<std::string>>>;
    // New York is four hours behind UTC on this day, so 04:00Z is midnight and starts Today, while
    // 03:59Z is 23:59 on Tuesday. A future time also falls under Today. Six days back still gets a
    // weekday; seven days back would be Wednesday again, so it gets a date. Undated steps come
    // last, and equal times keep their input order.
    EXPECT_EQ(dayShape(DoneStep::byDay(steps, wednesday, *newYork)),
              (Groups{{"Today", {"future", "midnight", "midnight-too"}},
                      {"Yesterday", {"late-yesterday"}},
                      {"Monday", {"two-days"}},
                      {"Thursday", {"six-days"}},
                      {"Mar 4", {"seven-days"}},
                      {"Earlier", {"none-1", "none-2"}}}));
    EXPECT_TRUE(DoneStep::byDay({}, wednesday, *newYork).empty());
}

TEST(DoneStepsByDay, TheDayIsTheCalendarsZones) {
    // The step is at 10:00 on Wednesday in New York, the same day as now. In Tokyo it is 23:00 on
    // Wednesday, but now is already Thursday.
    const std::vector<DoneStep> steps{doneStep("s", utc("2026-03-11T14:00:00Z"))};
    EXPECT_EQ(DoneStep::byDay(steps, wednesday, *zoned("America/New_York"))[0].title, "Today");
    EXPECT_EQ(DoneStep::byDay(steps, wednesday, *zoned("Asia/Tokyo"))[0].title, "Yesterday");

    // The weekday and the short date are written in the calendar's zone too, for every step of a list.
    const std::vector<DoneStep> older{doneStep("weekday", utc("2026-03-06T02:00:00Z")),
                                      doneStep("date", utc("2026-03-04T02:00:00Z"))};
    using Groups = std::vector<std::pair<std::string, std::vector<std::string>>>;
    EXPECT_EQ(dayShape(DoneStep::byDay(older, wednesday, *zoned("America/New_York"))),
              (Groups{{"Thursday", {"weekday"}}, {"Mar 3", {"date"}}}));
    EXPECT_EQ(dayShape(DoneStep::byDay(older, wednesday, *zoned("Asia/Tokyo"))),
              (Groups{{"Friday", {"weekday"}}, {"Mar 4", {"date"}}}));
}

TEST(DoneStepsByDay, ATitleRepeatsOnlyWithOtherDaysBetween) {
    auto inUtc = zoned("UTC");
    using Groups = std::vector<std::pair<std::string, std::vector<std::string>>>;
    // The short date has no year, so 4 March 2026 and 4 March 2025 carry the same title. Being
    // neighbours once sorted, they share a group.
    EXPECT_EQ(dayShape(DoneStep::byDay({doneStep("a", utc("2026-03-04T10:00:00Z")), doneStep("b", utc("2025-03-04T10:00:00Z"))}, wednesday, *inUtc)),
              (Groups{{"Mar 4", {"a", "b"}}}));
    // The June 2025 step sorts between the two March days, so they stay apart and the title
    // appears twice.
    EXPECT_EQ(dayShape(DoneStep::byDay({doneStep("a", utc("2026-03-04T10:00:00Z")), doneStep("b", utc("2025-03-04T10:00:00Z")),
                                     doneStep("c", utc("2025-06-01T10:00:00Z"))},
                                    wednesday, *inUtc)),
              (Groups{{"Mar 4", {"a"}}, {"Jun 1", {"c"}}, {"Mar 4", {"b"}}}));
}

TEST(DoneStep, PlaceIsTheProjectAndItsPart) {
    DoneStep s = doneStep("s", std::nullopt);
    s.projectName = "Site";
    EXPECT_EQ(s.place(), "Site");
    s.partName = "Docs";
    EXPECT_EQ(s.place(), "Site \u00B7 Docs");
    s.projectName = "";
    // What counts is whether a part name is present. An empty project name still gets the
    // separator.
    EXPECT_EQ(s.place(), " \u00B7 Docs");
}

}  // namespace
}  // namespace velto::kit
