/*
 * Checks the comparison of texts by composed code points, and day arithmetic on an ICU calendar.
 * Instants go in and come out in UTC, so the zone shows in the hour: midnight in New York is
 * 05:00Z in standard time and 04:00Z in daylight time.
 */
#include "Platform/foundation/TextOrder.h"

#include <memory>

#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "Platform/foundation/CalendarDays.h"
#include "Platform/foundation/Date.h"

namespace velto::platform {
namespace {

TEST(TextOrder, ComposesThenComparesCodePoints) {
    struct Case {
        std::string a, b;
        int sign;
    };
    std::vector<Case> cases{
        {"e\u0301", "\u00E9", 0},        // one letter written two ways
        {"e\u0301clair", "fig", 1},      // composed, é is past every ASCII letter
        {"Zed", "apple", -1},            // capitals first: no case folding
        {"a", "ab", -1},
        {"\uFB01", "fi", 1},             // a compatibility ligature stays itself
        {"\xFF\xFE", "\xFF\xFE", 0},     // not UTF-8: compared as it is
        {"", "", 0},
    };
    // Only the sign of compareText is compared, so its size is left open.
    auto sign = [](int n) { return (n > 0) - (n < 0); };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(compareText(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
        // Swapping the texts must turn the sign round, and leave 0 as it is.
        EXPECT_EQ(sign(compareText(c.b, c.a)), -c.sign) << c.b << " vs " << c.a;
    }
    EXPECT_EQ(composed("e\u0301"), "\u00E9");
    EXPECT_EQ(composed("\xC3"), "\xC3");
}

// The calendar takes ownership of the time zone passed to it, so nothing else deletes the zone.
std::unique_ptr<icu::Calendar> zoneCalendar(const char* zone) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> cal(
        icu::Calendar::createInstance(icu::TimeZone::createTimeZone(zone), icu::Locale("en_US"), status));
    EXPECT_TRUE(U_SUCCESS(status));
    return cal;
}

// The result is dereferenced unchecked, so the text must be a valid time without a fraction.
Date utcAt(const char* iso) { return *iso8601::withoutFraction(iso); }

TEST(CalendarDays, DaysFollowTheCalendarsZoneAcrossDaylightSaving) {
    auto newYork = zoneCalendar("America/New_York");
    // Monday 9 March 2026, 11:00; daylight time began on Sunday at 2:00.
    const Date monday = utcAt("2026-03-09T15:00:00Z");
    EXPECT_EQ(startOfDay(*newYork, monday), utcAt("2026-03-09T04:00:00Z"));
    EXPECT_EQ(dayBefore(*newYork, utcAt("2026-03-09T04:00:00Z")), utcAt("2026-03-08T05:00:00Z"));  // 23 hours
    EXPECT_EQ(dayBefore(*newYork, utcAt("2026-11-02T05:00:00Z")), utcAt("2026-11-01T04:00:00Z"));  // 25 hours
    // Midnights crossed are counted, not spans of 24 hours: these instants are 11 hours and 1
    // minute apart, yet a day apart.
    EXPECT_EQ(wholeDays(*newYork, utcAt("2026-03-09T03:59:00Z"), monday), 1);  // 23:59 on Sunday
    EXPECT_EQ(wholeDays(*newYork, utcAt("2026-03-09T04:00:00Z"), monday), 0);
    EXPECT_EQ(wholeDays(*newYork, utcAt("2026-03-02T15:00:00Z"), monday), 7);
    EXPECT_EQ(wholeDays(*newYork, utcAt("2026-03-10T15:00:00Z"), monday), -1);
    // The same instants are 23:00 on 9 March and 0:00 on 10 March in Tokyo, so one hour makes a
    // day.
    EXPECT_EQ(wholeDays(*zoneCalendar("Asia/Tokyo"), utcAt("2026-03-09T14:00:00Z"), monday), 1);
    EXPECT_EQ(std::string(calendarLocale(*newYork).getName()), "en_US");
}

}  // namespace
}  // namespace velto::platform
