/*
 * Checks how ages, work times, clock texts and dates turn into short phrases, by tables of inputs
 * and exact words. The current time is fixed in each test that needs one, and the calendar brings
 * its own zone, so the results don't hang on the machine's clock or zone.
 */
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "VeltoKit/foundation/MomentWords.h"
#include "VeltoKit/foundation/TimeShown.h"

namespace velto::kit {
namespace {

using platform::Date;
using platform::Duration;

// Each unit is rounded before the next is tried: 3570 s is 59.5 min, which rounds to 60 and so
// reads as 1 hr.
TEST(TimeShown, RelativeWordsRoundStepByStep) {
    Date now = Date::fromUnix(1741082400);
    struct Case {
        double ago;
        const char* words;
    } cases[] = {
        {59.4, "just now"},     {59.5, "1 min ago"},       {-3600, "just now"},     {3540, "59 min ago"},
        {3570, "1 hr ago"},     {47 * 3600 + 29 * 60, "47 hr ago"}, {47 * 3600 + 30 * 60, "2 days ago"},
        {171000, "2 days ago"}, {10 * 86400, "10 days ago"},
        // No pair of real dates is this far apart; the seconds are held to 9.2e18 and then counted.
        {2e30, "106481481481482 days ago"},
    };
    for (const auto& c : cases) EXPECT_EQ(TimeShown::relative(now - Duration(c.ago), now), c.words) << c.ago;
}

// Remainders are cut off, not rounded: 7384 s is 2 h 3 min 4 s, and the 4 s are dropped.
TEST(ShortWorkTime, SecondsMinutesHours) {
    struct Case {
        double seconds;
        const char* words;
    } cases[] = {{59.9, "59s"}, {60, "1m"}, {75, "1m"}, {3599, "59m"}, {3600, "1h 0m"}, {7384, "2h 3m"}, {-5, "0s"}};
    for (const auto& c : cases) EXPECT_EQ(shortWorkTime(c.seconds), c.words) << c.seconds;
}

// Empty and non-number parts between colons are skipped; text that doesn't leave two numbers comes
// back unchanged.
TEST(MomentWords, ClockWordsOfATimeText) {
    struct Case {
        const char* text;
        const char* words;
    } cases[] = {{"07:30", "7:30 AM"}, {"00:05", "12:05 AM"}, {"12:00", "12:00 PM"}, {"19:5", "7:05 PM"},
                 {"24:00", "12:00 PM"}, {"12:30", "12:30 PM"}, {"", ""}, {"7", "7"}, {"7:30:15", "7:30:15"},
                 {"soon", "soon"}, {"::7::30", "7:30 AM"}, {"x:7:30", "7:30 AM"}};
    for (const auto& c : cases) EXPECT_EQ(clockWords(c.text), c.words) << c.text;
}

// Days are counted by date in Berlin, not by elapsed hours: 22:50 UTC is only 20 minutes back, yet
// already yesterday.
TEST(MomentWords, DayAndClockInTheCalendarsZone) {
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the zone, so nothing here deletes it.
    icu::GregorianCalendar berlin(icu::TimeZone::createTimeZone("Europe/Berlin"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    // Tuesday 2025-03-04 00:10 in Berlin.
    Date now = *platform::json::parseHubTime("2025-03-03T23:10:00Z");
    struct Case {
        const char* at;
        const char* words;
    } cases[] = {
        {"2025-03-03T23:05:00Z", "Today 12:05 AM"},   {"2025-03-03T22:50:00Z", "Yesterday 11:50 PM"},
        {"2025-03-05T08:00:00Z", "Tomorrow 9:00 AM"}, {"2025-02-28T15:31:00Z", "Fri 4:31 PM"},
        {"2025-03-10T08:00:00Z", "Mon 9:00 AM"},      {"2025-03-11T08:00:00Z", "Mar 11, 9:00 AM"},
        {"2025-02-25T08:00:00Z", "Feb 25, 9:00 AM"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(momentWords(*platform::json::parseHubTime(c.at), now, berlin), c.words) << c.at;
}

}  // namespace
}  // namespace velto::kit
