// English words keep the user's region for the order of a date and the clock, never another language's names.

#include <memory>

#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "Platform/foundation/Date.h"
#include "Platform/foundation/SkeletonDate.h"
#include "Platform/foundation/WordsLocale.h"

namespace velto::platform {
namespace {

// Only the region survives from another language's locale: script and keywords go, so sr_Latn_RS
// gives en_RS, and with no region plain en is left. English locales pass through whole, variant
// included.
TEST(WordsLocale, EnglishWithTheUsersRegion) {
    const struct {
        const char* user;
        const char* words;
    } cases[] = {
        {"de_DE", "en_DE"}, {"de_AT@currency=EUR", "en_AT"}, {"sr_Latn_RS", "en_RS"}, {"ja_JP@calendar=japanese", "en_JP"},
        {"fr", "en"},       {"en_GB", "en_GB"},              {"en_US_POSIX", "en_US_POSIX"},
    };
    for (const auto& c : cases) EXPECT_STREQ(wordsLocale(icu::Locale(c.user)).getName(), c.words) << c.user;
}

TEST(WordsLocale, DatesAreEnglishInTheRegionsOrderAndClock) {
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the time zone. Fixing it to UTC keeps 15:05 the same on
    // every machine.
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icu::TimeZone::createTimeZone("UTC"), status));
    ASSERT_TRUE(U_SUCCESS(status));
    const Date monday = *iso8601::fast("2026-12-14T15:05:00Z");
    // In a skeleton, j stands for the hour as the region writes it, so one jmm gives 15:05 for
    // Germany and 3:05 PM for the United States.
    const struct {
        const char* user;
        const char* skeleton;
        const char* words;
    } cases[] = {
        {"de_DE", "EEE", "Mon"}, {"de_DE", "jmm", "15:05"}, {"de_DE", "MMMd", "14 Dec"},
        {"ja_JP", "EEE", "Mon"}, {"ja_JP", "jmm", "15:05"}, {"en_US", "jmm", "3:05 PM"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatSkeleton(c.skeleton, monday, *calendar, wordsLocale(icu::Locale(c.user))), c.words)
            << c.user << " " << c.skeleton;
}

TEST(WordsLocale, BecomesTheDefault) {
    // The default locale belongs to the whole process, so it is put back at the end; the check
    // before that is an expectation so that a failure still reaches the restore.
    const icu::Locale before = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("de_DE"), status);
    useWordsLocale();
    EXPECT_STREQ(icu::Locale::getDefault().getName(), "en_DE");
    icu::Locale::setDefault(before, status);
}

}  // namespace
}  // namespace velto::platform
