/*
 * Words the percents, reset times, ages and countdowns of usage displays. Each function takes its
 * moments as arguments and keeps no state between calls. Only `resetWords` follows a locale,
 * through ICU patterns; the others build fixed English text.
 */
#include "VeltoKit/foundation/UsageWords.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include "Platform/foundation/Date.h"
#include "Platform/foundation/SkeletonDate.h"
#include "Platform/foundation/TimeAgo.h"

namespace velto::kit {

using platform::Date;

namespace {

// Whole minutes of a span of real dates; a span no date pair can make is held to the widest one.
std::int64_t wholeMinutes(double minutes) {
    // Clamping lets NaN through, and casting it to an integer is undefined, so it is caught first.
    if (std::isnan(minutes)) return 0;
    return static_cast<std::int64_t>(std::clamp(minutes, -9.2e18, 9.2e18));
}

// Past this a share means nothing a reader could act on, and the menu-bar label stays short.
constexpr int mostPercentShown = 999;

}  // namespace

std::string percentText(double percent) {
    if (std::isnan(percent)) return "0%";
    // Clamped before the cast, so a huge percent still fits an int. The cast also drops a negative
    // zero's sign: -0.4 shows as "0%".
    const double rounded = std::clamp(std::round(percent), -double(mostPercentShown), double(mostPercentShown));
    return std::to_string(static_cast<int>(rounded)) + "%";
}

std::string resetWords(Date reset, Date now, const icu::Calendar& calendar, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    // A copy is set to the reset moment, which leaves the caller's calendar untouched.
    std::unique_ptr<icu::Calendar> at(calendar.clone());
    at->setTime(reset.unixSeconds() * 1000.0, status);
    const char* skeleton = "MMMd";
    // The same-day test catches resets over 12 hours off: at 1:00 a reset at 20:00 is 19 hours
    // away and still shows its hour. In the skeletons "j" lets the locale choose between 12 and 24
    // hours.
    if ((reset - now).count() < 43200 || platform::sameCalendarDay(calendar, reset, now))
        skeleton = at->get(UCAL_MINUTE, status) != 0 ? "jmm" : "j";
    else if ((reset - now).count() < 518400)
        skeleton = "EEE";
    icu::UnicodeString pattern = platform::skeletonPattern(locale, skeleton, status);
    icu::SimpleDateFormat format(pattern, locale, status);
    // ICU calls do nothing once `status` holds a failure, so this one check covers the steps
    // above.
    if (U_FAILURE(status)) return platform::iso8601::writeSeconds(reset);
    // Without this the format would use the default time zone instead of the caller's.
    format.setCalendar(calendar);
    icu::UnicodeString words;
    format.format(reset.unixSeconds() * 1000.0, words);
    std::string out;
    words.toUTF8String(out);
    return out;
}

std::string readingAge(Date reading, Date now) {
    using platform::AgoUnit;
    const platform::Ago ago =
        platform::countAgo((now - reading).count(), {platform::AgoRounding::down, AgoUnit::minute, AgoUnit::day, 24});
    if (ago.ahead) return "0 minutes ago";
    const char* unit = ago.unit == AgoUnit::minute ? " minute" : ago.unit == AgoUnit::hour ? " hour" : " day";
    return std::to_string(ago.count) + unit + (ago.count == 1 ? "" : "s") + " ago";
}

std::string timeLeft(Date until, Date now) {
    // Rounded down, so 90 seconds left read "1m"; a moment already past gives a negative count and
    // reads "under a minute".
    const std::int64_t m = wholeMinutes(std::floor((until - now).count() / 60));
    if (m < 1) return "under a minute";
    if (m < 60) return std::to_string(m) + "m";
    if (m < 1440) {
        const std::int64_t h = m / 60, r = m % 60;
        return r == 0 ? std::to_string(h) + "h" : std::to_string(h) + "h " + std::to_string(r) + "m";
    }
    // 2945 minutes: 2945 / 1440 is 2 days, 2945 / 60 is 49 hours and 49 % 24 is 1, giving "2d 1h";
    // the last 5 minutes are dropped.
    const std::int64_t d = m / 1440, h = (m / 60) % 24;
    return h == 0 ? std::to_string(d) + "d" : std::to_string(d) + "d " + std::to_string(h) + "h";
}

}  // namespace velto::kit
