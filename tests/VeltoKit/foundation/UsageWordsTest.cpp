// The usage phrases: reset words in a pinned locale and zone (exact bytes), reading age, time left.

#include "VeltoKit/foundation/UsageWords.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tests/VeltoKit/status/UsageTesting.h"

namespace velto::kit {
namespace {

using platform::Date;
using platform::Duration;

const Date wordsNow = test::usageNow;
using test::calendarIn;

TEST(UsageWords, ResetWordsByHowFarAwayTheResetIs) {
    auto calendar = calendarIn("UTC");
    const icu::Locale english("en_US");
    struct Case {
        double from;
        const char* words;
    };
    const Case cases[] = {
        {5 * 3600, "3 PM"},                // within 12 hours
        {5 * 3600 + 300, "3:05 PM"},       // a minute that isn't 0
        {13 * 3600 + 1800, "11:30 PM"},    // more than 12 hours, but the same day
        {15 * 3600, "Wed"},                // tomorrow
        {6 * 86400 - 60, "Mon"},           // just under 6 days
        {6 * 86400, "Mar 10"},             // 6 days and more
        {7 * 86400, "Mar 11"},
        {-3 * 86400, "10 AM"},             // a reset in the past counts as near
    };
    for (const Case& c : cases)
        EXPECT_EQ(resetWords(wordsNow + Duration(c.from), wordsNow, *calendar, english), c.words) << c.from;
}

TEST(UsageWords, ResetWordsOnTheNextDayTurnFromATimeToAWeekdayAtTwelveHours) {
    // 22:00 in Tokyo is 13:00 UTC; 11 hours on is 09:00 the next day, 13 hours on 11:00.
    const Date evening = Date::fromUnix(1741093200);
    auto tokyo = calendarIn("Asia/Tokyo");
    const icu::Locale english("en_US");
    EXPECT_EQ(resetWords(evening + Duration(11 * 3600), evening, *tokyo, english), "9 AM");
    EXPECT_EQ(resetWords(evening + Duration(13 * 3600), evening, *tokyo, english), "Wed");
    EXPECT_EQ(resetWords(evening + Duration(11 * 3600 + 5 * 60), evening, *tokyo, english), "9:05 AM");
}

TEST(UsageWords, ResetWordsFollowTheCalendarsTimeZone) {
    // 10:00 UTC is 19:00 in Tokyo; 6 hours on is 01:00 the next day there, still within 12 hours.
    EXPECT_EQ(resetWords(wordsNow + Duration(6 * 3600), wordsNow, *calendarIn("Asia/Tokyo"), icu::Locale("en_US")), "1 AM");
    EXPECT_EQ(resetWords(wordsNow + Duration(14 * 3600), wordsNow, *calendarIn("Asia/Tokyo"), icu::Locale("en_US")), "Wed");
    EXPECT_EQ(resetWords(wordsNow + Duration(14 * 3600), wordsNow, *calendarIn("America/Los_Angeles"), icu::Locale("en_US")),
              "4 PM");
}

TEST(UsageWords, ReadingAge) {
    struct Case {
        double seconds;
        const char* words;
    };
    const Case cases[] = {
        {-600, "0 minutes ago"},     {0, "0 minutes ago"},          {59, "0 minutes ago"},
        {60, "1 minute ago"},        {119, "1 minute ago"},         {120, "2 minutes ago"},
        {3599, "59 minutes ago"},    {3600, "1 hour ago"},          {119 * 60, "1 hour ago"},
        {120 * 60, "2 hours ago"},   {1439 * 60, "23 hours ago"},   {47 * 3600, "1 day ago"},
        {48 * 3600, "2 days ago"},
    };
    for (const Case& c : cases) EXPECT_EQ(readingAge(wordsNow - Duration(c.seconds), wordsNow), c.words) << c.seconds;
    // No pair of real dates is this far apart; it still gives words rather than stopping.
    EXPECT_EQ(readingAge(Date{-1e30}, Date{1e30}), "6388888888888888 days ago");
}

TEST(UsageWords, TimeLeft) {
    struct Case {
        double seconds;
        const char* words;
    };
    const Case cases[] = {
        {-3600, "under a minute"}, {0, "under a minute"}, {59, "under a minute"}, {60, "1m"},
        {45 * 60, "45m"},          {3599, "59m"},         {3600, "1h"},           {90 * 60, "1h 30m"},
        {3 * 3600, "3h"},          {24 * 3600, "1d"},     {25 * 3600, "1d 1h"},   {48 * 3600, "2d"},
        {49 * 3600, "2d 1h"},      {24 * 3600 - 1, "23h 59m"},
    };
    for (const Case& c : cases) EXPECT_EQ(timeLeft(wordsNow + Duration(c.seconds), wordsNow), c.words) << c.seconds;
}

// A limit used past 999% means nothing a reader can act on: the words hold it there, so a file that
// says 1e308 shows four characters, not a number hundreds of digits long.
TEST(UsageWords, PercentTextRoundsHalvesAwayFromZeroAndIsHeldWithinThreeDigits) {
    struct Case {
        double percent;
        const char* words;
    };
    const Case cases[] = {
        {0.5, "1%"},     {42.4, "42%"},    {42.5, "43%"},    {99.5, "100%"},    {100, "100%"},    {-0.5, "-1%"},
        {-0.4, "0%"},    {150, "150%"},    {999.4, "999%"},  {999.5, "999%"},   {1000, "999%"},   {1e30, "999%"},
        {1.7e308, "999%"}, {std::numeric_limits<double>::infinity(), "999%"},  {-999.4, "-999%"}, {-1e30, "-999%"},
        {-1.7e308, "-999%"}, {-std::numeric_limits<double>::infinity(), "-999%"}, {std::nan(""), "0%"},
    };
    for (const Case& c : cases) EXPECT_EQ(percentText(c.percent), c.words) << c.percent;
}

}  // namespace
}  // namespace velto::kit
