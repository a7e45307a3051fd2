/*
 * Builds the snooze choices in whole hours: a fixed list, and a shorter one for which decideLater
 * asks tonightHours how far off the evening is. The caller's calendar supplies the zone and is
 * worked on as a clone, so its own time and options stay as they were.
 */
#include "VeltoKit/feeds/FeedSnooze.h"

#include <cmath>
#include <memory>

namespace velto::kit {

const std::vector<FeedSnooze>& FeedSnooze::choices() {
    static const std::vector<FeedSnooze> fixed{{1, "1 hour"}, {4, "4 hours"}, {24, "Tomorrow"}, {168, "Next week"}};
    return fixed;
}

std::optional<std::int64_t> FeedSnooze::tonightHours(platform::Date now, const icu::Calendar& calendar) {
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    if (!cal) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const UDate nowMillis = now.unixSeconds() * 1000.0;
    cal->setTime(nowMillis, status);
    // Both options have to be in place before getTime, which turns the fields into an instant.
    cal->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    cal->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    cal->set(UCAL_HOUR_OF_DAY, tonightHour);
    cal->set(UCAL_MINUTE, 0);
    cal->set(UCAL_SECOND, 0);
    cal->set(UCAL_MILLISECOND, 0);
    const UDate tonight = cal->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    const double seconds = (tonight - nowMillis) / 1000.0;
    // Written as a negation so that NaN is turned away too. At 17:40 seconds is 8400, and 8400 /
    // 3600 + 0.5 = 2.83 floors to 2 hours.
    if (!(seconds >= 1800)) return std::nullopt;
    auto hours = static_cast<std::int64_t>(std::floor(seconds / 3600.0 + 0.5));
    return hours < 1 ? 1 : hours;
}

std::vector<FeedSnooze> FeedSnooze::decideLater(platform::Date now, const icu::Calendar& calendar) {
    std::vector<FeedSnooze> out{{1, "1 hour"}};
    // At 18:30 the 1.5 hours round to 2 and "Tonight" shows; a minute later they round to 1, which
    // would repeat the id of "1 hour".
    if (auto tonight = tonightHours(now, calendar); tonight && *tonight >= 2) out.push_back({*tonight, "Tonight"});
    out.push_back({24, "Tomorrow"});
    return out;
}

}  // namespace velto::kit
