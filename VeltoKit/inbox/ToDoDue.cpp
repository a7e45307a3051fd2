#include "VeltoKit/inbox/ToDoDue.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <vector>

#include <unicode/calendar.h>

#include "Platform/foundation/Numbers.h"

namespace velto::kit {

namespace {

constexpr double msPerSecond = 1000.0;

// Lenient whatever the source calendar was set to, since make relies on values rolling over. A
// clone can come back null, so callers test the result before use.
std::unique_ptr<icu::Calendar> copy(const icu::Calendar& calendar) {
    std::unique_ptr<icu::Calendar> c(calendar.clone());
    if (c) c->setLenient(true);
    return c;
}

UDate toUDate(platform::Date d) { return d.unixSeconds() * msPerSecond; }
platform::Date fromUDate(UDate u) { return platform::Date::fromUnix(u / msPerSecond); }

// Keeps every sum far inside what ICU adds without overflow.
bool fits(std::int64_t n) { return n > -1'000'000 && n < 1'000'000; }

std::optional<platform::Date> timeOf(icu::Calendar& c) {
    UErrorCode status = U_ZERO_ERROR;
    const UDate t = c.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromUDate(t);
}

// A whole decimal number, optional leading "+"; none past 64 bits.
std::optional<std::int64_t> plusNumber(std::string_view s) { return platform::readInteger(s, platform::IntegerSign::plusOnly); }

}  // namespace

namespace DueDays {

std::optional<Parts> parts(const icu::Calendar& calendar, platform::Date date) {
    auto c = copy(calendar);
    if (!c) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    c->setTime(toUDate(date), status);
    Parts p;
    p.year = c->get(UCAL_EXTENDED_YEAR, status);
    // ICU counts months from 0; from here on January is 1.
    p.month = c->get(UCAL_MONTH, status) + 1;
    p.day = c->get(UCAL_DATE, status);
    p.weekday = c->get(UCAL_DAY_OF_WEEK, status);
    // One check covers the calls above, because ICU functions handed a failed status do nothing
    // and leave it failed.
    if (U_FAILURE(status)) return std::nullopt;
    return p;
}

std::optional<platform::Date> make(const icu::Calendar& calendar, std::int64_t year, std::int64_t month,
                                   std::int64_t day) {
    // Past this check the casts to 32 bits below lose nothing.
    if (!fits(year) || !fits(month) || !fits(day)) return std::nullopt;
    auto c = copy(calendar);
    if (!c) return std::nullopt;
    // The clone carries its source's time of day; without clearing it the result wouldn't be the
    // start of the day.
    c->clear();
    c->set(UCAL_EXTENDED_YEAR, static_cast<std::int32_t>(year));
    c->set(UCAL_MONTH, static_cast<std::int32_t>(month - 1));
    c->set(UCAL_DATE, static_cast<std::int32_t>(day));
    return timeOf(*c);
}

std::optional<platform::Date> valid(const icu::Calendar& calendar, std::int64_t year, std::int64_t month,
                                    std::int64_t day) {
    auto made = make(calendar, year, month, day);
    if (!made) return std::nullopt;
    auto p = parts(calendar, *made);
    // 31 April rolls to 1 May, so month 5 differs from the 4 asked for. The year needs no test:
    // month 13 comes back as 1 and fails already.
    if (!p || p->month != month || p->day != day) return std::nullopt;
    return made;
}

std::optional<platform::Date> addDays(const icu::Calendar& calendar, platform::Date date, std::int64_t days) {
    if (!fits(days)) return std::nullopt;
    auto c = copy(calendar);
    if (!c) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    c->setTime(toUDate(date), status);
    // Adding calendar days keeps the clock time over a daylight saving change, which adding 86400
    // seconds a day wouldn't.
    c->add(UCAL_DATE, static_cast<std::int32_t>(days), status);
    if (U_FAILURE(status)) return std::nullopt;
    return timeOf(*c);
}

std::optional<platform::Date> addMonths(const icu::Calendar& calendar, platform::Date date, std::int64_t months) {
    if (!fits(months)) return std::nullopt;
    auto c = copy(calendar);
    if (!c) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    c->setTime(toUDate(date), status);
    c->add(UCAL_MONTH, static_cast<std::int32_t>(months), status);
    if (U_FAILURE(status)) return std::nullopt;
    return timeOf(*c);
}

std::optional<std::string> dayText(const icu::Calendar& calendar, platform::Date date) {
    auto p = parts(calendar, date);
    // Four year digits or nothing: a wider year wouldn't read back as a day.
    if (!p || p->year < 1 || p->year > 9999) return std::nullopt;
    char text[48];
    // Zero padding makes these texts sort in date order, which the comparisons of due days rely
    // on.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", p->year, p->month, p->day);
    return std::string(text);
}

}  // namespace DueDays

namespace ToDoDue {

std::optional<platform::Date> date(std::string_view text, const icu::Calendar& calendar) {
    std::vector<std::int64_t> numbers;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto dash = text.find('-', start);
        if (dash == std::string_view::npos) dash = text.size();
        if (dash > start)
            if (auto n = plusNumber(text.substr(start, dash - start))) numbers.push_back(*n);
        start = dash + 1;
    }
    // "2024-x-05-01" still passes with three numbers, as "x" was skipped; "2024-05" has two and
    // gives none.
    if (numbers.size() != 3) return std::nullopt;
    return DueDays::make(calendar, numbers[0], numbers[1], numbers[2]);
}

}  // namespace ToDoDue

}  // namespace velto::kit
