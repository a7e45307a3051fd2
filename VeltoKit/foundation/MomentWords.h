#pragma once
// The kit's one way of wording moments: a 24-hour "HH:MM" as a 12-hour clock, and a moment as its day
// ("Today", "Yesterday", "Tomorrow", a weekday or a date) and clock. Fixed English words; no locale.

#include <string>
#include <string_view>

#include <unicode/calendar.h>

#include "Platform/foundation/DateValue.h"

namespace velto::kit {

// "07:30" -> "7:30 AM", "00:05" -> "12:05 AM"; a text that isn't two integers joined by ":" comes back
// as it is.
std::string clockWords(std::string_view text);

// "Today 4:31 PM", "Yesterday 11:50 PM", "Tomorrow 9:00 AM", "Fri 4:31 PM" within six days, else
// "Mar 5, 4:31 PM"; days are counted in the calendar and its time zone.
std::string momentWords(platform::Date date, platform::Date now, const icu::Calendar& calendar);

}  // namespace velto::kit
