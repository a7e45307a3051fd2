/*
 * Turns the time between two dates into a short phrase, in two steps: the age is first counted
 * down to one whole unit, then worded by a formatter kept for the thread. Whatever can't be worded
 * reads "just now".
 */
#include "VeltoConnect/connect/AgoText.h"

#include <memory>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include "Platform/foundation/AgoPhrase.h"

namespace velto::connect {

using platform::Date;

std::string agoText(Date t, Date now, const icu::Locale& locale) {
    using platform::AgoUnit;
    const platform::Ago ago =
        platform::countAgo((now - t).count(), {platform::AgoRounding::down, AgoUnit::second, AgoUnit::day, 24});
    // An age of 4 s stops here, while 5 s goes on to the formatter.
    if (ago.ahead || (ago.unit == AgoUnit::second && ago.count < 5)) return "just now";

    // Kept per thread and locale: the open panel asks for these words each second, and making a
    // formatter loads its locale's data.
    thread_local std::unique_ptr<icu::RelativeDateTimeFormatter> format;
    thread_local std::string formatLocale;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale words = platform::agoLocale(locale);
    // One formatter is kept at a time, so alternating between two languages on a thread builds a
    // new one at each change.
    if (!format || formatLocale != words.getName()) {
        format = std::make_unique<icu::RelativeDateTimeFormatter>(words, nullptr, UDAT_STYLE_NARROW,
                                                                  UDISPCTX_CAPITALIZATION_NONE, status);
        formatLocale = words.getName();
        // The name is already stored, so only the reset makes the next call try again.
        if (U_FAILURE(status)) {
            format.reset();
            return "just now";
        }
    }
    return platform::agoPhrase(*format, ago).value_or("just now");
}

std::string agoText(Date t, Date now) { return agoText(t, now, icu::Locale::getDefault()); }

}  // namespace velto::connect
