/*
 * Turns the snapshot's raw values into what the screen shows: status words into tones, amounts
 * into dollars, and dates into short English text. The day functions share one path: dayStart
 * checks the text and gives the start of that day in UTC, and utcDay writes it out in UTC again,
 * so the device's time zone can't shift a day. Only moment follows the user's zone and locale.
 * Input that can't be read gives a dash or comes back as it was, not an error.
 */
#include "VeltoKit/modules/MoneyText.h"

#include <chrono>
#include <memory>

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "Platform/foundation/Date.h"
#include "Platform/foundation/SkeletonDate.h"

namespace velto::kit {

// Matching is exact, so an unknown word or another letter case falls through to quiet rather than
// raising an alarm.
MoneyTone moneyToneOfDue(std::string_view s) {
    if (s == "overdue" || s == "urgent") return MoneyTone::act;
    if (s == "verify" || s == "soon") return MoneyTone::look;
    if (s == "ok") return MoneyTone::fine;
    return MoneyTone::quiet;
}

MoneyTone moneyToneOfBand(const std::optional<std::string>& band) {
    if (!band) return MoneyTone::quiet;
    if (*band == "over" || *band == "critical") return MoneyTone::act;
    if (*band == "high") return MoneyTone::look;
    if (*band == "moderate") return MoneyTone::calm;
    if (*band == "good") return MoneyTone::fine;
    return MoneyTone::quiet;
}

namespace MoneyText {
namespace {

// One dollar format in en_US for every caller; ICU's number formatters are immutable and thread-safe.
const icu::number::LocalizedNumberFormatter& dollars(int digits) {
    static const auto make = [](int n) {
        UErrorCode status = U_ZERO_ERROR;
        // Ties round to the even digit: in whole dollars 2.5 gives "$2" and 3.5 gives "$4".
        return icu::number::NumberFormatter::with()
            .unit(icu::CurrencyUnit(u"USD", status))
            .precision(icu::number::Precision::fixedFraction(n))
            .roundingMode(UNUM_ROUND_HALFEVEN)
            .locale(icu::Locale("en_US"));
    };
    static const icu::number::LocalizedNumberFormatter none = make(0), two = make(2);
    // Any digit count other than 0 gets two decimals.
    return digits == 0 ? none : two;
}

std::string dollarText(double amount, int digits) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out = dollars(digits).formatDouble(amount, status).toString(status);
    if (U_FAILURE(status)) return {};
    std::string text;
    out.toUTF8String(text);
    return text;
}

// A fixed en_US pattern in UTC.
std::string utcDay(const char* pattern, std::int64_t unixSeconds) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale enUS("en_US");
    icu::SimpleDateFormat format(icu::UnicodeString(pattern), enUS, status);
    if (U_FAILURE(status)) return {};
    // The calendar takes ownership of its zone, while getGMT returns one that ICU keeps, hence the
    // clone. With a local zone, midnight UTC on March 1 would print as Feb 28 in New York.
    auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), enUS, status);
    if (U_FAILURE(status)) return {};
    format.adoptCalendar(calendar.release());
    icu::UnicodeString out;
    // ICU counts time in milliseconds.
    format.format(static_cast<UDate>(unixSeconds) * 1000.0, out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

}  // namespace

std::string whole(double amount) { return dollarText(amount, 0); }
std::string exact(double amount) { return dollarText(amount, 2); }

std::optional<std::int64_t> dayStart(std::string_view text) {
    // Only the first ten characters count, so a full timestamp gives the day written in it, with
    // no shift for its offset.
    std::string_view d = text.substr(0, 10);
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return std::nullopt;
    int fields[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < lengths[f]; ++i) {
            char c = d[static_cast<size_t>(starts[f] + i)];
            if (c < '0' || c > '9') return std::nullopt;
            fields[f] = fields[f] * 10 + (c - '0');
        }
    std::chrono::year_month_day ymd{std::chrono::year(fields[0]), std::chrono::month(static_cast<unsigned>(fields[1])),
                                    std::chrono::day(static_cast<unsigned>(fields[2]))};
    // Digits alone are not enough: this turns away month 13 and February 30.
    if (!ymd.ok()) return std::nullopt;
    // Whole days since 1970 times the seconds in a day: "1970-01-02" gives 86400, and earlier
    // dates give negative values.
    return static_cast<std::int64_t>(std::chrono::sys_days(ymd).time_since_epoch().count()) * 86400;
}

std::string shortDay(const std::optional<std::string>& date) {
    auto day = date ? dayStart(*date) : std::nullopt;
    return day ? utcDay("MMM d", *day) : "\u2014";
}

std::string weekdayDay(const std::optional<std::string>& date) {
    auto day = date ? dayStart(*date) : std::nullopt;
    return day ? utcDay("EEE, MMM d", *day) : "\u2014";
}

std::string month(const std::string& yearMonth) {
    // "2026-03" becomes "2026-03-01" and gives "Mar"; text that makes no valid date is returned
    // unchanged.
    auto day = dayStart(yearMonth + "-01");
    return day ? utcDay("MMM", *day) : yearMonth;
}

std::string dayHeading(const std::string& day, const std::string& today) {
    if (day == today) return "Today";
    auto d = dayStart(day), t = dayStart(today);
    // Both are UTC day starts, so neighbouring days are exactly 86400 seconds apart, across months
    // and clock changes too.
    if (d && t && *t - *d == 86400) return "Yesterday";
    return weekdayDay(day);
}

std::string relativeDays(std::optional<std::int64_t> days) {
    if (!days) return "no date";
    switch (*days) {
        case -1: return "yesterday";
        case 0: return "today";
        case 1: return "tomorrow";
        default: break;
    }
    if (*days > 0) return "in " + std::to_string(*days) + " days";
    // The magnitude unsigned: -2^63 has none as a signed number.
    return std::to_string(0 - static_cast<std::uint64_t>(*days)) + " days ago";
}

std::string moment(const std::string& timestamp) {
    // Zone and locale are looked up at each call, so a changed default takes effect at the next
    // one.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    return moment(timestamp, icu::Locale::getDefault(), *zone);
}

std::string moment(const std::string& timestamp, const icu::Locale& locale, const icu::TimeZone& zone) {
    auto at = platform::iso8601::withFraction(timestamp);
    // The form with fractional seconds is tried first, then the one without.
    if (!at) at = platform::iso8601::withoutFraction(timestamp);
    if (!at) return timestamp;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone.clone(), locale, status));
    if (U_FAILURE(status)) return timestamp;
    // The "j" in the skeleton stands for the locale's own hour style, 12 or 24 hours.
    std::string text = platform::formatSkeleton("EEEMMMdjmm", *at, *calendar, locale);
    return text.empty() ? timestamp : text;
}

}  // namespace MoneyText
}  // namespace velto::kit
