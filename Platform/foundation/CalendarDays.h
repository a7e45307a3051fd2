#pragma once
// Day arithmetic under a calendar and its time zone: the start of a day, a calendar day back, whole
// days between two days. None when ICU can't compute it.

#include <optional>

#include <unicode/uversion.h>

#include "Platform/foundation/Date.h"

U_NAMESPACE_BEGIN
class Calendar;
class Locale;
U_NAMESPACE_END

namespace velto::platform {

// Midnight (or the first moment) of the day that holds `when`.
std::optional<Date> startOfDay(const icu::Calendar& calendar, Date when);
// The same time one calendar day earlier (23 or 25 hours across a daylight-saving change).
std::optional<Date> dayBefore(const icu::Calendar& calendar, Date when);
// Whole calendar days from the day of `from` to the day of `to`: 1 for yesterday to today.
std::optional<int> wholeDays(const icu::Calendar& calendar, Date from, Date to);
// The calendar's own locale, else the current one.
icu::Locale calendarLocale(const icu::Calendar& calendar);

}  // namespace velto::platform
