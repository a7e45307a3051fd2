/*
 * Words a moment as a day and a 12-hour clock. momentWords reads the date's fields from a copy of
 * the calendar, counts the calendar days from now, and picks a relative day, a weekday or a date
 * to go before the text from clockWords. A calendar failure falls back to default values instead
 * of raising an error.
 */
#include "VeltoKit/foundation/MomentWords.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace velto::kit {

std::string clockWords(std::string_view text) {
    std::vector<long long> numbers;
    std::size_t start = 0;
    // The bound includes text.size() so that the piece after the last colon is handled too;
    // stepping past it ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(':', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(start, end - start);
        if (!piece.empty()) {
            std::string_view digits = piece;
            // std::from_chars accepts a minus sign but no plus, so one leading plus is removed by
            // hand.
            if (digits.front() == '+') digits.remove_prefix(1);
            long long n = 0;
            auto [at, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
            // The number must fill the whole piece: "30pm" parses as 30 but stops early and isn't
            // counted.
            if (error == std::errc() && at == digits.data() + digits.size() && !digits.empty() && digits.front() != '+')
                numbers.push_back(n);
        }
        start = end + 1;
    }
    if (numbers.size() != 2) return std::string(text);
    const long long h = numbers[0], m = numbers[1];
    long long shown = h % 12;
    // Hours 0 and 12 both leave 0 and show as 12, while 13 shows as 1.
    if (shown == 0) shown = 12;
    char out[64];
    std::snprintf(out, sizeof out, "%lld:%02lld %s", shown, m, h < 12 ? "AM" : "PM");
    return out;
}

namespace {

struct Fields {
    int hour = 0, minute = 0, weekday = 1, month = 1, day = 1;
};

}  // namespace

std::string momentWords(platform::Date date, platform::Date now, const icu::Calendar& calendar) {
    // Setting a time changes a calendar, so the work is done on clones and the caller's stays as
    // it was.
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    Fields f;
    std::optional<int> offset;
    if (cal) {
        UErrorCode status = U_ZERO_ERROR;
        // ICU counts time in milliseconds.
        cal->setTime(date.unixSeconds() * 1000.0, status);
        auto get = [&](UCalendarDateFields field, int fallback) {
            // Each field gets its own status, since ICU calls do nothing once a status holds a
            // failure; one bad field then doesn't spoil the rest.
            UErrorCode s = U_ZERO_ERROR;
            int v = cal->get(field, s);
            return U_SUCCESS(s) ? v : fallback;
        };
        // Must be read before the clock is set to midnight below. ICU months count from 0, hence
        // the 1 added; weekdays already count from 1 for Sunday.
        f = Fields{get(UCAL_HOUR_OF_DAY, 0), get(UCAL_MINUTE, 0), get(UCAL_DAY_OF_WEEK, 1), get(UCAL_MONTH, 0) + 1,
                   get(UCAL_DATE, 1)};
        // Whole days from the start of now's day to the start of the date's day.
        std::unique_ptr<icu::Calendar> from(calendar.clone());
        UErrorCode s = U_ZERO_ERROR;
        from->setTime(now.unixSeconds() * 1000.0, s);
        // Both moments go back to midnight so that calendar days are counted, not spans of 24
        // hours: 11:50 PM and 12:10 AM are 20 minutes but one day apart.
        from->set(UCAL_HOUR_OF_DAY, 0);
        from->set(UCAL_MINUTE, 0);
        from->set(UCAL_SECOND, 0);
        from->set(UCAL_MILLISECOND, 0);
        cal->set(UCAL_HOUR_OF_DAY, 0);
        cal->set(UCAL_MINUTE, 0);
        cal->set(UCAL_SECOND, 0);
        cal->set(UCAL_MILLISECOND, 0);
        UDate target = cal->getTime(s);
        int days = from->fieldDifference(target, UCAL_DATE, s);
        if (U_SUCCESS(s) && U_SUCCESS(status)) offset = days;
    }
    char hm[16];
    std::snprintf(hm, sizeof hm, "%02d:%02d", f.hour, f.minute);
    const std::string clock = clockWords(hm);
    static const char* const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // A day count that couldn't be worked out is worded as today.
    const int o = offset.value_or(0);
    if (o == 0) return "Today " + clock;
    if (o == -1) return "Yesterday " + clock;
    if (o == 1) return "Tomorrow " + clock;
    // Six days is the limit because the seventh would repeat today's weekday name. Sunday, 1, maps
    // to index 0, and the double modulo keeps the index in range even for negative values.
    if (o >= -6 && o <= 6) return std::string(weekdays[((f.weekday - 1) % 7 + 7) % 7]) + " " + clock;
    return std::string(months[((f.month - 1) % 12 + 12) % 12]) + " " + std::to_string(f.day) + ", " + clock;
}

}  // namespace velto::kit
