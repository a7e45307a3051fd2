#pragma once
// The choices for putting a feed entry off: a fixed list, and a short one for deciding later that
// depends on the time of day.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <unicode/calendar.h>

#include "Platform/foundation/DateValue.h"

namespace velto::kit {

struct FeedSnooze {
    std::int64_t hours = 0;
    std::string words;

    std::int64_t id() const { return hours; }
    bool operator==(const FeedSnooze&) const = default;

    // The evening hour that "Tonight" means.
    static constexpr int tonightHour = 20;
    // 1 hour, 4 hours, Tomorrow, Next week.
    static const std::vector<FeedSnooze>& choices();
    // Whole hours from `now` until tonight's 20:00 in the calendar's zone, halves rounded up, at least 1;
    // none when that is less than half an hour away or past. A 20:00 that a clock change skips is taken
    // at the next time that exists; one that happens twice, at the first.
    static std::optional<std::int64_t> tonightHours(platform::Date now, const icu::Calendar& calendar);
    // 1 hour, Tonight when it is 2 hours or more away, Tomorrow.
    static std::vector<FeedSnooze> decideLater(platform::Date now, const icu::Calendar& calendar);
};

}  // namespace velto::kit
