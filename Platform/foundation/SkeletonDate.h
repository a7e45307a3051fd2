#pragma once
// Dates in a locale's own pattern for a skeleton ("jm", "MMMd"). ICU 72 puts a narrow no-break space
// before AM/PM; the system's texts have a plain space there.

#include <string>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Date.h"

namespace velto::platform {

icu::UnicodeString skeletonPattern(const icu::Locale& locale, const char* skeleton, UErrorCode& status);

// `when` in that pattern, under a copy of the calendar (its time zone included); empty when ICU fails.
std::string formatSkeleton(const char* skeleton, Date when, const icu::Calendar& calendar, const icu::Locale& locale);

// Whether two moments fall on the same day of the calendar, in its time zone.
bool sameCalendarDay(const icu::Calendar& calendar, Date a, Date b);

}  // namespace velto::platform
