/*
 * Turns a skeleton into a locale's pattern and formats dates with it through ICU. The constructor
 * builds the pattern and formatter once, and each call only formats; formatSkeleton does both for
 * a single date. A failure while building leaves formatter_ null, which later shows as empty text.
 */
#include "Platform/foundation/SkeletonDate.h"

#include <unicode/datefmt.h>

#include <memory>
#include <tuple>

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

SkeletonFormat::SkeletonFormat(const char* skeleton, const icu::Calendar& calendar, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString pattern = skeletonPattern(locale, skeleton, status);
    // One check after both steps is enough: an ICU call handed a failed status leaves it failed.
    auto formatter = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) return;
    // The formatter takes ownership, so it gets a clone and the caller's calendar stays untouched.
    formatter->adoptCalendar(calendar.clone());
    formatter_ = std::move(formatter);
}

// Defaulted here, where DateFormat is a complete type; the header only declares it, and unique_ptr
// can't delete that.
SkeletonFormat::~SkeletonFormat() = default;
SkeletonFormat::SkeletonFormat(SkeletonFormat&&) noexcept = default;
SkeletonFormat& SkeletonFormat::operator=(SkeletonFormat&&) noexcept = default;

std::string SkeletonFormat::operator()(Date when) const {
    if (!formatter_) return {};
    icu::UnicodeString out;
    formatter_->format(when.unixSeconds() * 1000.0, out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

std::string formatSkeleton(const char* skeleton, Date when, const icu::Calendar& calendar, const icu::Locale& locale) {
    return SkeletonFormat(skeleton, calendar, locale)(when);
}

// Works on a clone because setTime changes the calendar. The year is compared too, since day 60
// comes in every year. An ICU failure gives false.
bool sameCalendarDay(const icu::Calendar& calendar, Date a, Date b) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> c(calendar.clone());
    auto fields = [&](Date d) {
        c->setTime(d.unixSeconds() * 1000.0, status);
        return std::tuple{c->get(UCAL_ERA, status), c->get(UCAL_EXTENDED_YEAR, status), c->get(UCAL_DAY_OF_YEAR, status)};
    };
    auto first = fields(a);
    auto second = fields(b);
    return U_SUCCESS(status) && first == second;
}

}  // namespace velto::platform
