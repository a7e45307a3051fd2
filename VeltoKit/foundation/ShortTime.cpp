/*
 * Formats a time through ICU's short style for the locale, rebuilding the formatter from an
 * adjusted pattern, and falls back to ISO 8601 text when ICU can't supply one.
 */
#include "VeltoKit/foundation/ShortTime.h"

#include <memory>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "Platform/foundation/Date.h"

namespace velto::kit {

std::string shortTime(platform::Date at, const icu::Locale& locale, const icu::TimeZone* zone) {
    std::unique_ptr<icu::DateFormat> standard(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(standard.get());
    // Only a SimpleDateFormat exposes its pattern. This also catches a null result from ICU.
    if (!simple) return platform::iso8601::writeSeconds(at);
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    // Changed in the pattern, before formatting, so the time's own characters are never touched.
    pattern.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x202F)), icu::UnicodeString(" "));
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return platform::iso8601::writeSeconds(at);
    if (zone) format.setTimeZone(*zone);
    icu::UnicodeString words;
    // ICU counts milliseconds since 1970, so 1.5 seconds becomes 1500.
    format.format(at.unixSeconds() * 1000.0, words);
    std::string out;
    words.toUTF8String(out);
    return out;
}

std::string shortTime(platform::Date at) { return shortTime(at, icu::Locale::getDefault()); }

}  // namespace velto::kit
