/*
 * Checks the wording of times in the relative, clock and combined styles, and the style choice the
 * whole process shares. Tests that need fixed clock words use a fixture that switches ICU's
 * default zone to UTC. Since the shared style outlives each test, every test that changes it must
 * leave it at relative, which others take as their starting point.
 */
#include <memory>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <gtest/gtest.h>

#include "VeltoKit/foundation/TimeShown.h"

#include "Platform/dispatch/ChangeTracking.h"

namespace velto::kit {
namespace {

using platform::Date;
using platform::Duration;
using Style = TimeShown::Style;

// The process's time zone set to UTC for one test, and put back after.
struct TimeShownInUtc : ::testing::Test {
    // Filled before the constructor's body runs, so it holds the zone from before the switch to
    // UTC.
    std::unique_ptr<icu::TimeZone> before{icu::TimeZone::createDefault()};
    TimeShownInUtc() { icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC")); }
    ~TimeShownInUtc() override {
        // adoptDefault takes ownership, so the pointer is released to it; keeping it here as well
        // would delete the zone twice.
        icu::TimeZone::adoptDefault(before.release());
        TimeShown::shared().setStyle(Style::relative);
    }
};

// 2026-03-05 00:10 UTC, a Thursday.
const Date now = Date::fromUnix(1772669400);

TEST(TimeShownStyle, RawValuesTitlesAndExamples) {
    EXPECT_EQ(timeStyleFromRaw("clock"), Style::clock);
    // Raw values are case-sensitive, and the title shown for a style is a separate text.
    EXPECT_EQ(timeStyleFromRaw("Clock"), std::nullopt);
    EXPECT_EQ(title(Style::clock), "Clock time");
    EXPECT_EQ(example(Style::both), "3 hr ago \u00B7 4:31 PM");
    EXPECT_EQ(rawValue(Style::both), "both");
    EXPECT_EQ(&TimeShown::shared(), &TimeShown::shared());
}

TEST_F(TimeShownInUtc, WordsOfEachStyle) {
    const Date tenToMidnight = now - Duration(20 * 60);
    // One day, 8 hours and 50 minutes after 00:10 is 09:00 the next day. The relative half has no
    // words for the future and says "just now".
    const Date tomorrowNine = now + Duration(86400 + 8 * 3600 + 50 * 60);
    struct Case {
        Date date;
        Style style;
        const char* words;
    } cases[] = {
        {tenToMidnight, Style::relative, "20 min ago"},
        {tenToMidnight, Style::clock, "Yesterday 11:50 PM"},
        {tenToMidnight, Style::both, "20 min ago \u00B7 Yesterday 11:50 PM"},
        {tomorrowNine, Style::both, "just now \u00B7 Tomorrow 9:00 AM"},
        {now - Duration(5 * 60), Style::clock, "12:05 AM"},
    };
    for (const auto& c : cases) EXPECT_EQ(TimeShown::words(c.date, now, c.style), c.words) << c.words;

    UErrorCode status = U_ZERO_ERROR;
    // The calendar adopts the zone passed to it, so nothing here has to delete it.
    icu::GregorianCalendar utc(icu::TimeZone::createTimeZone("UTC"), status);
    EXPECT_EQ(TimeShown::clock(now - Duration(5 * 60), now, utc), "12:05 AM");
    EXPECT_EQ(TimeShown::clock(tenToMidnight, now, utc), "Yesterday 11:50 PM");
}

TEST_F(TimeShownInUtc, TheSharedChoiceIsReadWhenNoStyleIsGivenAndTellsOnlyChanges) {
    auto& shared = TimeShown::shared();
    // The shared choice outlives the test, and so does what it tells.
    auto told = std::make_shared<int>(0);
    // Captured by value so that the counter lives as long as the callback. The fixture's
    // destructor sets the style back after the test body has ended, and a reference to a local
    // would dangle by then.
    shared.onChange([told] { ++*told; });
    const Date tenToMidnight = now - Duration(20 * 60);
    EXPECT_EQ(TimeShown::words(tenToMidnight, now), "20 min ago");
    // Writing the style already held tells nobody; only a real change, like the next write, raises
    // the count.
    shared.setStyle(Style::relative);
    EXPECT_EQ(*told, 0);
    shared.setStyle(Style::clock);
    EXPECT_EQ(*told, 1);
    EXPECT_EQ(TimeShown::words(tenToMidnight, now), "Yesterday 11:50 PM");
    shared.setStyle(Style::clock);
    EXPECT_EQ(*told, 1);
}

// The first function reads the style, which is what ties the tracking to it; the second is called
// when that style changes.
TEST(TimeShownStyle, AViewBuiltOnTheStyleIsToldOnceByAChangeNotByAnEqualWrite) {
    TimeShown& shared = TimeShown::shared();
    shared.setStyle(Style::relative);
    int rebuilds = 0;
    auto tracking = platform::Tracking::run([&] { (void)shared.style(); }, [&] { ++rebuilds; });
    shared.setStyle(Style::relative);
    EXPECT_EQ(rebuilds, 0);
    shared.setStyle(Style::both);
    shared.setStyle(Style::clock);
    // Two changes but one call: the tracking tells once and then stops, so a view has to run it
    // again to hear of the next change.
    EXPECT_EQ(rebuilds, 1);
    shared.setStyle(Style::relative);
}

}  // namespace
}  // namespace velto::kit
