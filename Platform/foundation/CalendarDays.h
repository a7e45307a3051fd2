#pragma once
// Day arithmetic under a calendar and its time zone: the start of a day, a calendar day back, whole
// days between two days. None when ICU can't compute it.

#include <optional>

#include <unicode/uversion.h>

#include "Platform/foundation/DateValue.h"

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
// `days` calendar days after `when` (never counted as 86,400 s each).
std::optional<Date> daysAdded(const icu::Calendar& calendar, Date when, int days);
// The clock time on the day of `day`: a time the clock skips gives the next one that exists, a repeated
// one the first of the two. None for an hour or minute out of range (a lenient calendar would roll
// "25:00" into the next day).
std::optional<Date> atClock(const icu::Calendar& calendar, Date day, long long hour, long long minute);
// The day of the month, the month (1-12) and the weekday (0 Sunday to 6) of `when`.
struct DayFields {
    int day = 1;
    int month = 1;
    int weekday = 0;
};
std::optional<DayFields> dayFields(const icu::Calendar& calendar, Date when);

// The calendar's own locale, else the current one.
icu::Locale calendarLocale(const icu::Calendar& calendar);

}  // namespace velto::platform
