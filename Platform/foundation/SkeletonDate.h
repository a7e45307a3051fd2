#pragma once
// Dates in a locale's own pattern for a skeleton ("jm", "MMMd"). ICU 72 puts a narrow no-break space
// before AM/PM; the system's texts have a plain space there.

#include <memory>
#include <string>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/foundation/DateValue.h"

U_NAMESPACE_BEGIN
class DateFormat;
U_NAMESPACE_END

namespace velto::platform {

icu::UnicodeString skeletonPattern(const icu::Locale& locale, const char* skeleton, UErrorCode& status);

// A skeleton's formatter, prepared once for many dates: building one costs far more than using it.
// One thread at a time: ICU formats through the formatter's own calendar.
class SkeletonFormat {
public:
    SkeletonFormat(const char* skeleton, const icu::Calendar& calendar, const icu::Locale& locale);
    ~SkeletonFormat();
    SkeletonFormat(SkeletonFormat&&) noexcept;
    SkeletonFormat& operator=(SkeletonFormat&&) noexcept;

    // `when` in the pattern, under a copy of the calendar (its time zone included); empty when ICU failed.
    std::string operator()(Date when) const;

private:
    std::unique_ptr<icu::DateFormat> formatter_;
};

// One date in a skeleton's pattern, as `SkeletonFormat` gives it.
std::string formatSkeleton(const char* skeleton, Date when, const icu::Calendar& calendar, const icu::Locale& locale);

// Whether two moments fall on the same day of the calendar, in its time zone.
bool sameCalendarDay(const icu::Calendar& calendar, Date a, Date b);

}  // namespace velto::platform
