/*
 * Does day arithmetic by changing fields on ICU calendars and reading the moment back, so the
 * calendar's time zone decides how long a day is. The functions that move a calendar work on
 * clones and leave the caller's as it was. ICU calls do nothing once `status` holds a failure, so
 * one check after a chain of them covers the whole chain.
 */
#include "Platform/foundation/CalendarDays.h"

#include <memory>
#include <string_view>

#include <unicode/calendar.h>
#include <unicode/locid.h>

namespace velto::platform {

namespace {

double millis(Date d) { return d.unixSeconds() * 1000.0; }
Date fromMillis(UDate ms) { return Date::fromUnix(ms / 1000.0); }

// The calendar's copy moved to the start of the day of `when`.
bool toStartOfDay(icu::Calendar& cal, Date when) {
    UErrorCode status = U_ZERO_ERROR;
    // The moment goes in first: the zeros below then replace its clock fields and leave its date.
    cal.setTime(millis(when), status);
    // The 24-hour field; the 12-hour one would leave an afternoon moment at noon.
    cal.set(UCAL_HOUR_OF_DAY, 0);
    cal.set(UCAL_MINUTE, 0);
    cal.set(UCAL_SECOND, 0);
    cal.set(UCAL_MILLISECOND, 0);
    cal.getTime(status);  // settles the fields
    return U_SUCCESS(status);
}

}  // namespace

std::optional<Date> startOfDay(const icu::Calendar& calendar, Date when) {
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    if (!cal || !toStartOfDay(*cal, when)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    UDate ms = cal->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromMillis(ms);
}

std::optional<Date> dayBefore(const icu::Calendar& calendar, Date when) {
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    if (!cal) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(millis(when), status);
    // Unlike roll, add carries into the month and year: 1 March goes to the last day of February.
    cal->add(UCAL_DATE, -1, status);
    UDate ms = cal->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromMillis(ms);
}

std::optional<int> wholeDays(const icu::Calendar& calendar, Date from, Date to) {
    std::unique_ptr<icu::Calendar> start(calendar.clone());
    std::unique_ptr<icu::Calendar> end(calendar.clone());
    // Both ends go to the start of their day because fieldDifference counts completed days: 23:00
    // to 01:00 the next morning is two hours, yet must give 1.
    if (!start || !end || !toStartOfDay(*start, from) || !toStartOfDay(*end, to)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    UDate target = end->getTime(status);
    // This also moves `start` forward by the days counted, so it can't serve as the first day
    // afterwards. The result is negative when `to` is on an earlier day.
    int days = start->fieldDifference(target, UCAL_DATE, status);
    if (U_FAILURE(status)) return std::nullopt;
    return days;
}

std::optional<Date> daysAdded(const icu::Calendar& calendar, Date when, int days) {
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    if (!cal) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(millis(when), status);
    cal->add(UCAL_DATE, days, status);
    UDate ms = cal->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromMillis(ms);
}

std::optional<Date> atClock(const icu::Calendar& calendar, Date day, long long hour, long long minute) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    if (!cal) return std::nullopt;
    // Where the clock jumps from 2:00 to 3:00, 2:30 gives 3:00; ICU's default would give 3:30.
    cal->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    cal->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(millis(day), status);
    cal->set(UCAL_HOUR_OF_DAY, static_cast<int32_t>(hour));
    cal->set(UCAL_MINUTE, static_cast<int32_t>(minute));
    cal->set(UCAL_SECOND, 0);
    cal->set(UCAL_MILLISECOND, 0);
    UDate ms = cal->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromMillis(ms);
}

std::optional<DayFields> dayFields(const icu::Calendar& calendar, Date when) {
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    if (!cal) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(millis(when), status);
    DayFields out;
    out.day = cal->get(UCAL_DATE, status);
    // ICU counts months from 0 for January but weekdays from 1 for Sunday, hence the opposite
    // shifts.
    out.month = cal->get(UCAL_MONTH, status) + 1;
    out.weekday = cal->get(UCAL_DAY_OF_WEEK, status) - 1;
    if (U_FAILURE(status)) return std::nullopt;
    return out;
}

icu::Locale calendarLocale(const icu::Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = calendar.getLocale(ULOC_VALID_LOCALE, status);
    // The root locale has an empty name and counts as none.
    if (U_FAILURE(status) || locale.isBogus() || std::string_view(locale.getName()).empty()) return icu::Locale::getDefault();
    return locale;
}

}  // namespace velto::platform
