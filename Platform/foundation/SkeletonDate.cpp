#include "Platform/foundation/SkeletonDate.h"

#include <memory>

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

namespace velto::platform {

icu::UnicodeString skeletonPattern(const icu::Locale& locale, const char* skeleton, UErrorCode& status) {
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return {};
    icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    pattern.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x202F)), icu::UnicodeString(u" "));
    return pattern;
}

std::string formatSkeleton(const char* skeleton, Date when, const icu::Calendar& calendar, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString pattern = skeletonPattern(locale, skeleton, status);
    icu::SimpleDateFormat formatter(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    formatter.adoptCalendar(calendar.clone());
    icu::UnicodeString out;
    formatter.format(when.unixSeconds() * 1000.0, out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

}  // namespace velto::platform
