/*
 * Words the day of a row's time as seen from one fixed moment. The constructor clones the calendar
 * and builds a single formatter from a locale skeleton. After that, title counts whole days with
 * the clone and turns to the formatter only for days before yesterday.
 */
#include "VeltoKit/worklog/DayGroup.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include "Platform/foundation/CalendarDays.h"
#include "Platform/foundation/SkeletonDate.h"

namespace velto::kit {

struct DayTitles::Impl {
    std::unique_ptr<icu::Calendar> calendar;
    platform::Date now;
    std::unique_ptr<icu::SimpleDateFormat> dayFormat;  // none when ICU can't make one
};

DayTitles::DayTitles(platform::Date now, const icu::Calendar& calendar) : impl_(std::make_unique<Impl>()) {
    impl_->calendar.reset(calendar.clone());
    impl_->now = now;
    const icu::Locale locale = platform::calendarLocale(calendar);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString pattern = platform::skeletonPattern(locale, "MMMEd", status);
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_SUCCESS(status)) {
        // The formatter takes ownership of what it is given, so it gets a second clone. Days are
        // then printed in the same time zone they are counted in.
        format->adoptCalendar(calendar.clone());
        impl_->dayFormat = std::move(format);
    }
}

DayTitles::~DayTitles() = default;

std::string DayTitles::title(const std::optional<platform::Date>& at) const {
    if (!at) return "Earlier";
    const auto days = platform::wholeDays(*impl_->calendar, *at, impl_->now);
    if (!days || *days < 1) return "Today";
    if (*days == 1) return "Yesterday";
    if (!impl_->dayFormat) return "Earlier";
    icu::UnicodeString out;
    // ICU dates are milliseconds since the epoch, hence the factor of 1000.
    impl_->dayFormat->format(at->unixSeconds() * 1000.0, out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

}  // namespace velto::kit
