#pragma once
// The kit's time words: how long ago a moment was ("just now", "5 min ago", "3 hr ago", "2 days ago"),
// its clock ("4:31 PM", "Yesterday 11:50 PM") or both, as the user chose once for the process; and the
// short wording of a duration of work ("59s", "12m", "2h 3m"). The choice, and `words`, which reads it, are
// the main loop's; `relative`, `clock` and `shortWorkTime` run on any thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

#include "Platform/dispatch/Model.h"
#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/ThreadAnnotations.h"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace velto::kit {

class TimeShown : public platform::Model {
public:
    enum class Style { relative, clock, both };
    static constexpr std::array<Style, 3> allStyles{Style::relative, Style::clock, Style::both};

    // The one choice of the process; it starts as relative every time and is never saved here.
    static TimeShown& shared();

    // A read is recorded by the change tracking, so a view built on it is rebuilt when it changes.
    Style style() const;
    // An equal value is kept silently; a different one tells every observer and every tracking build.
    void setStyle(Style style);

    // Each step rounds the step before it (halves away from zero): seconds, minutes, hours, days. A moment
    // under a minute ago, or in the future, is "just now".
    static std::string relative(platform::Date date, platform::Date now);
    // The moment words with a leading "Today " left out: a moment of today shows its clock alone.
    static std::string clock(platform::Date date, platform::Date now, const icu::Calendar& calendar);
    // The words of a style, or of the shared choice; the clock is in the process's calendar and zone.
    static std::string words(platform::Date date, platform::Date now, std::optional<Style> style = std::nullopt);

private:
    TimeShown() = default;
    mutable platform::Mutex lock_;
    Style style_ GUARDED_BY(lock_) = Style::relative;
    platform::Notice seen_{sequence()};
};

// "relative", "clock", "both"; also a style's id.
std::string_view rawValue(TimeShown::Style style);
std::optional<TimeShown::Style> timeStyleFromRaw(std::string_view text);
// "Relative", "Clock time", "Both".
std::string_view title(TimeShown::Style style);
// "3 hr ago", "4:31 PM", "3 hr ago · 4:31 PM".
std::string_view example(TimeShown::Style style);

// Seconds truncated to whole ones (a negative number counts as 0): "59s" under a minute, "59m" under an
// hour, else "2h 3m". Callers pass finite durations.
std::string shortWorkTime(double seconds);

}  // namespace velto::kit
