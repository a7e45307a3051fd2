// The age words.

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "Platform/foundation/DateValue.h"
#include "VeltoConnect/connect/AgoText.h"

namespace velto::connect {
namespace {

using platform::Date;
using platform::Duration;

// Checks how agoText words the time between a date and now. Both dates and the locale are passed
// in, so neither the running clock nor the system language plays a part.
TEST(AgeWords, CutsTheAgeToWholeUnitsBeforeWording) {
    const Date now = Date::fromUnix(1741082400);
    const icu::Locale english("en_US");
    struct Case {
        double age;
        const char* words;
    };
    // A date in the future (-30) or under 5 s old is "just now". Ages are cut, not rounded: 150 s
    // is two and a half minutes and gives 2m, 5400 s gives 1h, and 86399 s stays at 23h.
    const Case cases[] = {
        {-30, "just now"}, {0, "just now"},  {4.9, "just now"}, {5, "5s ago"},          {59.9, "59s ago"},
        {150, "2m ago"},   {3599, "59m ago"}, {5400, "1h ago"}, {86399, "23h ago"},      {86400, "1d ago"},
        {10 * 86400 + 5000, "10d ago"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(agoText(now - Duration(c.age), now, english), c.words) << c.age;
}

// English of another region words the narrow units its own way ("12 min ago"); the ages keep one style.
TEST(AgeWords, OneStyleInEveryEnglishRegion) {
    const Date now = Date::fromUnix(1741082400);
    for (const char* region : {"en_US", "en_US_POSIX", "en_GB", "en_DE", "en_001", "en_IN"}) {
        EXPECT_EQ(agoText(now - Duration(720), now, icu::Locale(region)), "12m ago") << region;
        EXPECT_EQ(agoText(now - Duration(3 * 3600), now, icu::Locale(region)), "3h ago") << region;
    }
}

TEST(AgeWords, FollowsTheGivenLocale) {
    const Date now = Date::fromUnix(1741082400);
    // 7200 s is 2 hours, worded by German rules.
    EXPECT_EQ(agoText(now - Duration(7200), now, icu::Locale("de_DE")), "vor 2 Std.");
}

}  // namespace
}  // namespace velto::connect
