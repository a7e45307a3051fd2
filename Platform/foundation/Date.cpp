/*
 * Reads and writes ISO 8601 timestamps and takes the current time from the system clock. There are
 * two readers, both resting on daysFromCivil: `fast` takes just the form that ends in "Z", with or
 * without a fraction, while `general`, behind withFraction and withoutFraction, also takes offsets
 * and checks the length of the month. Both writers share `write`, which gives UTC.
 */
#include "Platform/foundation/Date.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace velto::platform {

Date Date::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return fromUnix(static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9);
}

namespace iso8601 {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, in 400-year eras; months count from March.
constexpr int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // January and February belong to the year before, which puts the leap day at the very end of a
    // year, where it shifts no other month.
    y -= m <= 2 ? 1 : 0;
    // Division cuts toward zero, so negative years move down first: -1 falls in era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t mp = m > 2 ? m - 3 : m + 9;
    // The first term is the days before the month: April (mp 1) gives 155 / 5 = 31, May (mp 2)
    // gives 308 / 5 = 61.
    const int64_t doy = (153 * mp + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 is the count for 1970-01-01 itself, which therefore gives
    // 0.
    return era * 146097 + doe - 719468;
}

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Checks its own bounds, so a caller may ask at the very end of the text; `out` is written only on
// success.
bool digits(std::string_view s, size_t at, size_t count, int& out) {
    if (at + count > s.size()) return false;
    int v = 0;
    for (size_t i = 0; i < count; ++i) {
        char c = s[at + i];
        if (!isDigit(c)) return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

Date fromParts(int year, int month, int day, int hour, int minute, int second, double fraction, int offsetSeconds) {
    const int64_t days = daysFromCivil(year, month, day);
    // The offset is taken away because local time ahead of UTC has a positive one: 12:00+02:00 is
    // 10:00Z.
    const double unix = static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds);
    return Date::fromUnix(unix + fraction);
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int daysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// The general extended form: date, T, time, optional fraction (as `fractionRule` asks), then Z or ±HH[:]MM.
std::optional<Date> general(std::string_view s, bool wantFraction) {
    int year, month, day, hour, minute, second;
    // The size test has to come before the fixed places are indexed.
    if (!digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
        !digits(s, 8, 2, day) || s[10] != 'T' || !digits(s, 11, 2, hour) || s[13] != ':' ||
        !digits(s, 14, 2, minute) || s[16] != ':' || !digits(s, 17, 2, second))
        return std::nullopt;
    // The month is checked before daysInMonth uses it as an index.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    size_t i = 19;
    double fraction = 0;
    if (i < s.size() && s[i] == '.') {
        if (!wantFraction) return std::nullopt;
        ++i;
        const size_t start = i;
        double scale = 0.1;
        while (i < s.size() && isDigit(s[i])) {
            fraction += (s[i] - '0') * scale;
            scale /= 10;
            ++i;
        }
        if (i == start) return std::nullopt;
    } else if (wantFraction) {
        return std::nullopt;
    }
    if (i >= s.size()) return std::nullopt;
    int offset = 0;
    if (s[i] == 'Z') {
        ++i;
    } else if (s[i] == '+' || s[i] == '-') {
        const int sign = s[i] == '-' ? -1 : 1;
        ++i;
        int oh, om = 0;
        if (!digits(s, i, 2, oh)) return std::nullopt;
        i += 2;
        // Minutes may be left out: "+02", "+0200" and "+02:00" all give 7200 seconds, but "+02:"
        // is refused.
        if (i < s.size()) {
            if (s[i] == ':') ++i;
            if (!digits(s, i, 2, om)) return std::nullopt;
            i += 2;
        }
        if (oh > 23 || om > 59) return std::nullopt;
        offset = sign * (oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    return fromParts(year, month, day, hour, minute, second, fraction, offset);
}

std::string write(Date d, bool millis) {
    double unix = d.unixSeconds();
    // Floor keeps the fraction from going negative before 1970: -0.25 becomes second -1 and 750
    // ms.
    double whole = std::floor(unix);
    int ms = static_cast<int>(std::llround((unix - whole) * 1000));
    if (!millis) ms = 0;
    // Rounding can reach a full second: 0.9996 gives 1000 ms, which must carry or it would print
    // as four digits. Without milliseconds `ms` is already 0, so the time is cut, not rounded up.
    if (ms == 1000) {
        whole += 1;
        ms = 0;
    }
    const auto t = static_cast<time_t>(whole);
    tm parts{};
    gmtime_r(&t, &parts);
    char buf[96];
    if (millis) {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                      parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, ms);
    } else {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                      parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    }
    return buf;
}

}  // namespace

std::optional<Date> fast(std::string_view s) {
    const size_t n = s.size();
    // Twenty characters is the shortest form, "2024-01-02T03:04:05Z", and makes every fixed place
    // below valid to read.
    if (n < 20) return std::nullopt;
    if (s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[n - 1] != 'Z')
        return std::nullopt;
    // Two digits at a fixed place, or -1; every thread read passes here several times per message.
    auto two = [&](size_t at) -> int {
        // A byte below "0" wraps round to a huge unsigned number, so the one test against 9
        // catches both sides.
        const unsigned hi = static_cast<unsigned char>(s[at]) - unsigned('0');
        const unsigned lo = static_cast<unsigned char>(s[at + 1]) - unsigned('0');
        return hi > 9 || lo > 9 ? -1 : static_cast<int>(hi * 10 + lo);
    };
    const int century = two(0), yy = two(2), month = two(5), day = two(8), hour = two(11), minute = two(14),
              second = two(17);
    // A -1 has its sign bit set and OR keeps it, so one test covers all seven numbers.
    if ((century | yy | month | day | hour | minute | second) < 0) return std::nullopt;
    const int year = century * 100 + yy;
    // Second 60 passes here, unlike in `general`, and 23:59:60 comes out as the next midnight.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    double fraction = 0;
    // One character between the seconds and "Z" can't be a point with a digit after it.
    if (n == 21) return std::nullopt;
    if (n >= 22) {
        if (s[19] != '.') return std::nullopt;
        int64_t v = 0, divisor = 1;
        for (size_t i = 20; i + 1 < n; ++i) {
            if (!isDigit(s[i])) return std::nullopt;
            // Nine digits count, so ".25" gives 25 / 100; later ones are still checked but
            // dropped, which keeps both integers from overflowing however long the text is.
            if (divisor < 1000000000) {
                v = v * 10 + (s[i] - '0');
                divisor *= 10;
            }
        }
        fraction = static_cast<double>(v) / static_cast<double>(divisor);
    }
    // Whole seconds and the fraction are added as doubles, after the move to the 2001 origin.
    const int64_t days = daysFromCivil(year, month, day);
    const int64_t unix = days * 86400 + hour * 3600 + minute * 60 + second;
    return Date{static_cast<double>(unix) - Date::unixOffset + fraction};
}

std::optional<Date> withFraction(std::string_view text) { return general(text, true); }
std::optional<Date> withoutFraction(std::string_view text) { return general(text, false); }

std::string writeMillis(Date d) { return write(d, true); }
std::string writeSeconds(Date d) { return write(d, false); }

}  // namespace iso8601
}  // namespace velto::platform
