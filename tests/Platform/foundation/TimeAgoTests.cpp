/*
 * Checks how a gap in seconds becomes a count, a unit and a direction under a given rule, and how
 * such a result becomes an English phrase. The rules at the top differ in rounding, in the
 * smallest and largest unit, and in where hours give way to days. Three tests send tables of gaps
 * through check, which calls countAgo and compares the result field by field. The last test hands
 * ready-made results to agoPhrase, so its outcome doesn't depend on the counting.
 */
#include "Platform/foundation/TimeAgo.h"

#include <limits>

#include <gtest/gtest.h>
#include <unicode/reldatefmt.h>

#include "Platform/foundation/AgoPhrase.h"

namespace velto::platform {
namespace {

using U = AgoUnit;

// In order: the rounding, the smallest unit, the largest unit, and the number of hours from which
// days are used. With 24, 86,399 s is still 23 hours and 86,400 s is 1 day.
constexpr AgoRule wholeMinutes{AgoRounding::down, U::minute, U::day, 24};
constexpr AgoRule wholeSeconds{AgoRounding::down, U::second, U::day, 24};
// With 48, hours run on past a day: 23 h 59 min gives 24 hours, and days start at 2, once the
// rounded hours reach 48.
constexpr AgoRule roundedSeconds{AgoRounding::nearestByStep, U::second, U::day, 48};
constexpr AgoRule roundedMinutes{AgoRounding::nearestByStep, U::minute, U::day, 48};
// Hours are the largest unit here, so the 24 has no effect: 1,000 hours stay 1,000 hours.
constexpr AgoRule hoursAtMost{AgoRounding::down, U::minute, U::hour, 24};
// Past days, a week is 7 days, a month 30 and a year 365. So 29 days are 4 weeks, and 364 days are
// 12 months, as 364 / 30 is 12.13.
constexpr AgoRule upToYears{AgoRounding::down, U::minute, U::year, 24};

constexpr double minute = 60, hour = 3600, day = 86400;
const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

struct Case {
    // Only a label for failure messages; the rule that countAgo gets is the next field.
    const char* rule;
    AgoRule how;
    double seconds;
    // Rows that leave out the last value expect a moment passed; those for a moment ahead give
    // true.
    Ago ago;
};

// Expectations, not assertions, so one wrong row doesn't hide those after it, and each message
// names the rule and the gap.
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const Ago got = countAgo(c.seconds, c.how);
        EXPECT_EQ(got.count, c.ago.count) << c.rule << " " << c.seconds;
        EXPECT_EQ(got.unit, c.ago.unit) << c.rule << " " << c.seconds;
        EXPECT_EQ(got.ahead, c.ago.ahead) << c.rule << " " << c.seconds;
    }
}

// Rounding down changes the count only once a unit is complete: 59.999 s is 0 minutes and 119 s is
// 1. The rows sit on both sides of each change of unit, where an off-by-one would show.
TEST(TimeAgo, WholeUnitsPassedAtEachBoundary) {
    check({
        {"minutes", wholeMinutes, 0, {0, U::minute}},
        {"minutes", wholeMinutes, 59, {0, U::minute}},
        {"minutes", wholeMinutes, 59.999, {0, U::minute}},
        {"minutes", wholeMinutes, 60, {1, U::minute}},
        {"minutes", wholeMinutes, 89, {1, U::minute}},
        {"minutes", wholeMinutes, 90, {1, U::minute}},
        {"minutes", wholeMinutes, 119, {1, U::minute}},
        {"minutes", wholeMinutes, hour - 1, {59, U::minute}},
        {"minutes", wholeMinutes, hour, {1, U::hour}},
        {"minutes", wholeMinutes, 2 * hour - 1, {1, U::hour}},
        {"minutes", wholeMinutes, 23 * hour + 59 * minute, {23, U::hour}},
        {"minutes", wholeMinutes, day - 1, {23, U::hour}},
        {"minutes", wholeMinutes, day, {1, U::day}},
        {"minutes", wholeMinutes, 71 * hour, {2, U::day}},
        {"seconds", wholeSeconds, 4.9, {4, U::second}},
        {"seconds", wholeSeconds, 59.9, {59, U::second}},
        {"seconds", wholeSeconds, 60, {1, U::minute}},
        {"seconds", wholeSeconds, 150, {2, U::minute}},
        {"seconds", wholeSeconds, 3 * hour + 59 * minute, {3, U::hour}},
        {"hours at most", hoursAtMost, hour - 1, {59, U::minute}},
        {"hours at most", hoursAtMost, 119 * minute, {1, U::hour}},
        {"hours at most", hoursAtMost, 1000 * hour, {1000, U::hour}},
        {"years", upToYears, 7 * day - 1, {6, U::day}},
        {"years", upToYears, 7 * day, {1, U::week}},
        {"years", upToYears, 29 * day, {4, U::week}},
        {"years", upToYears, 30 * day, {1, U::month}},
        {"years", upToYears, 364 * day, {12, U::month}},
        {"years", upToYears, 365 * day, {1, U::year}},
        {"years", upToYears, 800 * day, {2, U::year}},
    });
}

TEST(TimeAgo, NearestRoundsEachStepFromTheOneBelow) {
    check({
        {"seconds", roundedSeconds, 59.4, {59, U::second}},
        {"seconds", roundedSeconds, 59.5, {1, U::minute}},
        {"seconds", roundedSeconds, 89, {1, U::minute}},
        {"seconds", roundedSeconds, 89.5, {2, U::minute}},  // 90 s first
        {"seconds", roundedSeconds, 90, {2, U::minute}},
        {"seconds", roundedSeconds, 3540, {59, U::minute}},
        {"seconds", roundedSeconds, 3569, {59, U::minute}},
        {"seconds", roundedSeconds, 3570, {1, U::hour}},    // 60 minutes first
        {"seconds", roundedSeconds, 23 * hour + 59 * minute, {24, U::hour}},
        {"seconds", roundedSeconds, 47 * hour + 29 * minute, {47, U::hour}},
        {"seconds", roundedSeconds, 47 * hour + 30 * minute, {2, U::day}},
        {"seconds", roundedSeconds, 171000, {2, U::day}},   // 2,850 minutes, 47.5 hours
        {"minutes", roundedMinutes, 29, {0, U::minute}},
        {"minutes", roundedMinutes, 29.9, {0, U::minute}},
        {"minutes", roundedMinutes, 30, {1, U::minute}},
        {"minutes", roundedMinutes, 89.5, {1, U::minute}},  // 1.49 minutes
        {"minutes", roundedMinutes, 90, {2, U::minute}},
        {"minutes", roundedMinutes, 59 * minute + 29, {59, U::minute}},
        {"minutes", roundedMinutes, 59 * minute + 30, {1, U::hour}},
        {"minutes", roundedMinutes, 47 * hour + 30 * minute, {2, U::day}},
    });
}

TEST(TimeAgo, MomentsAheadAndGapsNoDatesMake) {
    check({
        {"minutes", wholeMinutes, -30, {0, U::minute, true}},
        {"minutes", wholeMinutes, -2 * hour, {2, U::hour, true}},
        {"seconds", roundedSeconds, -0.4, {0, U::second, true}},
        {"seconds", roundedSeconds, -3600, {1, U::hour, true}},
        {"minutes", wholeMinutes, nan, {0, U::minute}},
        {"seconds", roundedSeconds, nan, {0, U::second}},
        // Held to 9.2e18 minutes, then counted in days.
        {"minutes", wholeMinutes, 2e30, {6388888888888888, U::day}},
        {"minutes", wholeMinutes, inf, {6388888888888888, U::day}},
        {"minutes", wholeMinutes, -inf, {6388888888888888, U::day, true}},
        {"seconds", roundedSeconds, 2e30, {106481481481482, U::day}},
        {"hours at most", hoursAtMost, 2e30, {153333333333333333, U::hour}},
    });
}

TEST(TimeAgo, PhraseNamesTheUnitAndTheWay) {
    UErrorCode status = U_ZERO_ERROR;
    // With no number format passed in, the formatter makes the locale's own.
    icu::RelativeDateTimeFormatter words(icu::Locale("en_US"), nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE,
                                         status);
    // Stops here on failure, since a formatter that wasn't built can't give phrases to compare.
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(agoPhrase(words, {3, U::second}), "3 seconds ago");
    EXPECT_EQ(agoPhrase(words, {2, U::hour}), "2 hours ago");
    EXPECT_EQ(agoPhrase(words, {2, U::minute, true}), "in 2 minutes");
    // One unit is still worded with its number, not as "last week".
    EXPECT_EQ(agoPhrase(words, {1, U::week}), "1 week ago");
    EXPECT_EQ(agoPhrase(words, {5, U::month}), "5 months ago");
    EXPECT_EQ(agoPhrase(words, {1, U::year, true}), "in 1 year");
}

}  // namespace
}  // namespace velto::platform
