// Stamps of the connect folder's files and the age words.

#include <gtest/gtest.h>

#include "Platform/foundation/DateValue.h"
#include "VeltoConnect/connect/PanelWords.h"

namespace velto::connect {
namespace {

using platform::Date;
using platform::Duration;

// The same inputs as the IsoDate test of the connect folder, here with the declarations that
// PanelWords.h brings in. The .250 case checks that fractions of a second survive as 0.25 rather
// than being cut off.
TEST(IsoDate, ReadsBothFormsAndNothingElse) {
    const Date base = Date::fromUnix(1741082400);  // 2025-03-04T10:00:00Z
    struct Case {
        std::optional<std::string_view> text;
        std::optional<Date> expected;
    };
    const Case cases[] = {
        {"2025-03-04T10:00:00Z", base},
        {"2025-03-04T10:00:00.250Z", base + Duration(0.25)},
        {"2025-03-04T11:00:00+0100", base},
        {"2025-03-04T11:00:00+01:00", base},
        {"2025-03-04 10:00:00Z", std::nullopt},
        {"2025-03-04", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = isoDate(c.text);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text.value_or("(none)");
        if (got) {
            EXPECT_NEAR(got->sinceReference, c.expected->sinceReference, 1e-6) << *c.text;
        }
    }
}

// Division drops the remainder, so an age is never rounded up: 150 s is 2.5 minutes and reads "2m
// ago", 3599 s stays at 59 minutes, and 86399 s stays at 23 hours. Ages below 5 s, negative ones
// included, read "just now".
TEST(AgeWords, CutsTheAgeToWholeUnitsBeforeWording) {
    const Date now = Date::fromUnix(1741082400);
    const icu::Locale english("en_US");
    struct Case {
        // Seconds before now; a negative age is a stamp that lies in the future, as a clock that
        // was set back can produce.
        double age;
        const char* words;
    };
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
        // 720 s is exactly 12 minutes, and 3 * 3600 s below exactly 3 hours, so a mismatch comes
        // from the wording and not from the cutting.
        EXPECT_EQ(agoText(now - Duration(720), now, icu::Locale(region)), "12m ago") << region;
        EXPECT_EQ(agoText(now - Duration(3 * 3600), now, icu::Locale(region)), "3h ago") << region;
    }
}

// The single style above holds for English alone; 7200 s is 2 hours and takes the German words and
// their order.
TEST(AgeWords, FollowsTheGivenLocale) {
    const Date now = Date::fromUnix(1741082400);
    EXPECT_EQ(agoText(now - Duration(7200), now, icu::Locale("de_DE")), "vor 2 Std.");
}

}  // namespace
}  // namespace velto::connect
