/*
 * Turns stamp text into moments, and the gap between two moments into a short relative phrase made
 * by ICU. Where ICU fails, the phrase falls back to "just now".
 */
#include "VeltoConnect/connect/PanelWords.h"

#include <cmath>
#include <memory>

#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

namespace velto::connect {

using platform::Date;

std::optional<Date> isoDate(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    if (auto d = platform::iso8601::withFraction(*text)) return d;
    return platform::iso8601::withoutFraction(*text);
}

std::string agoText(Date t, Date now, const icu::Locale& locale) {
    const double since = (now - t).count();
    // Written as a negation so that an age that isn't a number also ends here.
    if (!(since >= 5)) return "just now";
    double unit = 86400;
    URelativeDateTimeUnit name = UDAT_REL_UNIT_DAY;
    if (since < 60) {
        unit = 1;
        name = UDAT_REL_UNIT_SECOND;
    } else if (since < 3600) {
        unit = 60;
        name = UDAT_REL_UNIT_MINUTE;
    } else if (since < 86400) {
        unit = 3600;
        name = UDAT_REL_UNIT_HOUR;
    }
    // 7,199 s is in the hour range and 7,199 / 3,600 is just under 2, so it counts as 1 hour.
    const double count = std::floor(since / unit);

    // Kept per thread and locale: the open panel asks for these words each second, and making a
    // formatter loads its locale's data.
    thread_local std::unique_ptr<icu::RelativeDateTimeFormatter> format;
    thread_local std::string formatLocale;
    UErrorCode status = U_ZERO_ERROR;
    if (!format || formatLocale != locale.getName()) {
        format = std::make_unique<icu::RelativeDateTimeFormatter>(locale, nullptr, UDAT_STYLE_NARROW,
                                                                  UDISPCTX_CAPITALIZATION_NONE, status);
        formatLocale = locale.getName();
        if (U_FAILURE(status)) {
            // An empty pointer makes the next call try again, though the locale's name is already
            // stored.
            format.reset();
            return "just now";
        }
    }
    icu::UnicodeString words;
    // A negative count means the past.
    format->formatNumeric(-count, name, words, status);
    if (U_FAILURE(status)) return "just now";
    std::string out;
    words.toUTF8String(out);
    return out;
}

}  // namespace velto::connect
