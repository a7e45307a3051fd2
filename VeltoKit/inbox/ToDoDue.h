#pragma once
// Day texts of to-dos ("%04d-%02d-%02d") read as dates, and the calendar sums the due-date rules use.
// Numbers past what the calendar holds are no numbers, and no sum overflows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

#include "Platform/foundation/DateValue.h"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace velto::kit {

namespace ToDoDue {
// Three numbers between dashes (empty pieces and pieces that aren't numbers skipped): the start of that
// day in the calendar, out-of-range values left to the calendar; none for any other count.
std::optional<platform::Date> date(std::string_view text, const icu::Calendar& calendar);
}  // namespace ToDoDue

// The calendar's sums, on a copy of it.
namespace DueDays {
struct Parts {
    std::int32_t year = 0, month = 0, day = 0, weekday = 1;  // weekday 1 is Sunday
};
std::optional<Parts> parts(const icu::Calendar& calendar, platform::Date date);
// The start of that day, the calendar rolling values over; none past its range.
std::optional<platform::Date> make(const icu::Calendar& calendar, std::int64_t year, std::int64_t month,
                                   std::int64_t day);
// Only when the made date keeps that month and day (no 31 April).
std::optional<platform::Date> valid(const icu::Calendar& calendar, std::int64_t year, std::int64_t month,
                                    std::int64_t day);
std::optional<platform::Date> addDays(const icu::Calendar& calendar, platform::Date date, std::int64_t days);
// The same day of the month, or the target month's last day.
std::optional<platform::Date> addMonths(const icu::Calendar& calendar, platform::Date date, std::int64_t months);
// "%04d-%02d-%02d" of the date's day in the calendar; none outside the years 1 to 9999.
std::optional<std::string> dayText(const icu::Calendar& calendar, platform::Date date);
}  // namespace DueDays

}  // namespace velto::kit
