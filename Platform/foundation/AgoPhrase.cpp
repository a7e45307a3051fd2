#include "Platform/foundation/AgoPhrase.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

namespace velto::platform {

namespace {

URelativeDateTimeUnit icuUnit(AgoUnit unit) {
    switch (unit) {
    case AgoUnit::second: return UDAT_REL_UNIT_SECOND;
    case AgoUnit::minute: return UDAT_REL_UNIT_MINUTE;
    case AgoUnit::hour: return UDAT_REL_UNIT_HOUR;
    case AgoUnit::day: return UDAT_REL_UNIT_DAY;
    case AgoUnit::week: return UDAT_REL_UNIT_WEEK;
    case AgoUnit::month: return UDAT_REL_UNIT_MONTH;
    case AgoUnit::year: return UDAT_REL_UNIT_YEAR;
    }
    return UDAT_REL_UNIT_MINUTE;
}

}  // namespace

std::optional<std::string> agoPhrase(const icu::RelativeDateTimeFormatter& format, const Ago& ago) {
    const double count = static_cast<double>(ago.count);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString words;
    // ICU reads a negative number as the past, so 2 hours ago goes in as -2. Zero keeps its
    // direction as well, because a double has a -0.0.
    format.formatNumeric(ago.ahead ? count : -count, icuUnit(ago.unit), words, status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string out;
    words.toUTF8String(out);
    return out;
}

icu::Locale agoLocale(const icu::Locale& words) {
    const char* language = words.getLanguage();
    return icu::Locale(words.isBogus() || *language == 0 ? "en" : language);
}

}  // namespace velto::platform
