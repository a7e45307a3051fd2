#pragma once
// The time and percent phrases that every usage display shares: when a limit starts again, how old a
// reading is, a short countdown, and a used percent as a whole number.

#include <string>

#include <unicode/uversion.h>

#include "Platform/foundation/DateValue.h"

U_NAMESPACE_BEGIN
class Calendar;
class Locale;
U_NAMESPACE_END

namespace velto::kit {

// Rounded, halves away from zero, and "%" ("43%"), held between -999% and 999%; a share that is no
// number shows as "0%".
std::string percentText(double percent);

// When a window starts again, in the words of `locale` and the calendar's time zone: "3 PM" or
// "3:05 PM" within 12 hours or on the same day, else "Tue" within 6 days, else "Mar 5".
std::string resetWords(platform::Date reset, platform::Date now, const icu::Calendar& calendar,
                       const icu::Locale& locale);

// "1 minute ago", "5 minutes ago", "1 hour ago", "3 hours ago", "1 day ago", "2 days ago"; a reading
// from the future is "0 minutes ago".
std::string readingAge(platform::Date reading, platform::Date now);

// "under a minute", "45m", "1h 30m", "3h", "2d 1h", "2d".
std::string timeLeft(platform::Date until, platform::Date now);

}  // namespace velto::kit
