/*
 * Checks the wording around an invite code: the text to share, how an invite ended, when it is
 * over and what is shown while codes are paused. Now is passed in where a time limit matters, so
 * the limits can be tested exactly. The last test depends on the ICU locale and time zone of the
 * process, so it sets both and restores them.
 */
#include "VeltoKit/devices/InviteWords.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace velto::kit {
namespace {

using platform::Date;
using platform::Duration;

TEST(InviteWords, ShareTextCountsMinutesUpAndAddsTheAddressOnlyWhenThere) {
    const Date now = Date::fromUnix(1'800'000'000);
    struct Case {
        double left;
        const char* works;
    } cases[] = {{30, "1 minute"}, {60, "1 minute"}, {61, "2 minutes"}, {600, "10 minutes"}, {0, "1 minute"},
                 {-300, "1 minute"}, {119.5, "2 minutes"}};
    for (const auto& c : cases) {
        const std::string text = InviteWords::shareText("ABC-123", std::nullopt, now + Duration(c.left), now);
        EXPECT_EQ(text, std::string("Velto code: ABC-123\nWorks once, for the next ") + c.works +
                            ".\nIn Velto on the new Mac, choose Connect to an existing Velto and type them in.")
            << c.left;
    }
    // An empty address is treated like none, so no bare "Address:" line appears.
    EXPECT_EQ(InviteWords::shareText("C", "", now + Duration(90), now),
              InviteWords::shareText("C", std::nullopt, now + Duration(90), now));
    EXPECT_EQ(InviteWords::shareText("C", "hub.local:4848", now + Duration(90), now),
              "Velto code: C\nWorks once, for the next 2 minutes.\nAddress: hub.local:4848\nIn Velto on the new Mac, "
              "choose Connect to an existing Velto and type them in.");
}

TEST(InviteWords, EndingsAndExpiry) {
    using Ending = InviteWords::Ending;
    // A claim without a name falls back to "A device", while a locked ending drops the name it was
    // given.
    EXPECT_EQ(Ending::of("claimed", std::nullopt), (Ending{Ending::Case::joined, "A device"}));
    EXPECT_EQ(Ending::of("claimed", "Studio")->words(), "Studio joined. It shows on the Devices page once it checks in.");
    EXPECT_EQ(Ending::of("locked", "x"), (Ending{Ending::Case::locked, {}}));
    EXPECT_EQ(Ending::of("expired", std::nullopt)->words(), "This code ran out.");
    // The words must match exactly, in lower case; others give no ending, which covers an invite
    // still pending.
    for (const char* word : {"Claimed", "LOCKED", "Expired", "", "pending"})
        EXPECT_EQ(Ending::of(word, "m"), std::nullopt) << word;
    EXPECT_EQ(InviteWords::making, "Making a code\u2026");

    const Date now = Date::fromUnix(1'800'000'000);
    // The moment of expiry itself already counts as over.
    EXPECT_TRUE(InviteWords::isOver(now, now));
    EXPECT_TRUE(InviteWords::isOver(now - Duration(1), now));
    EXPECT_FALSE(InviteWords::isOver(now + Duration(1), now));
}

TEST(InviteWords, PausedShowsTheShortTimeWithAPlainSpace) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale savedLocale = icu::Locale::getDefault();
    std::unique_ptr<icu::TimeZone> savedZone(icu::TimeZone::createDefault());
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));

    // 2027-01-15 21:05 UTC.
    const std::string text = InviteWords::paused(Date::fromUnix(1'800'047'100));
    EXPECT_EQ(text, "Codes are paused. Too many wrong codes were tried, so new devices can join again at 9:05 PM.");
    // These bytes are the narrow no-break space that ICU may put before AM or PM; the text must
    // hold a plain space instead.
    EXPECT_EQ(text.find("\xE2\x80\xAF"), std::string::npos);

    icu::Locale::setDefault(savedLocale, status);
    // ICU takes ownership of the zone, so it is released here and not deleted a second time.
    icu::TimeZone::adoptDefault(savedZone.release());
}

}  // namespace
}  // namespace velto::kit
