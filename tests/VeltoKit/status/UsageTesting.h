#pragma once
// A pinned moment and Gregorian calendars in named zones, for the exact bytes of the usage words.

#include <memory>

#include <gtest/gtest.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "Platform/foundation/DateValue.h"

namespace velto::test {

// 2025-03-04T10:00:00Z, a Tuesday.
inline const platform::Date usageNow = platform::Date::fromUnix(1741082400);

inline std::unique_ptr<icu::Calendar> calendarIn(const char* zone) {
    UErrorCode status = U_ZERO_ERROR;
    auto c = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createTimeZone(zone), icu::Locale("en_US"), status);
    EXPECT_TRUE(U_SUCCESS(status));
    return c;
}

}  // namespace velto::test
