/*
 * Turns a signed gap in seconds into a count of one unit. It climbs from the smallest unit through
 * hours to days, each step dividing the count the last one left, while weeks, months and years are
 * tried largest first against the same count of days.
 */
#include "Platform/foundation/TimeAgo.h"

#include <cmath>
#include <initializer_list>

namespace velto::platform {

namespace {

// The widest count of the smallest unit; a gap no pair of real dates makes still gives a count.
constexpr double widest = 9.2e18;

std::int64_t firstCount(double gapInUnits, AgoRounding rounding) {
    if (std::isnan(gapInUnits)) return 0;
    // Casting a double beyond the integer's range is undefined, so infinity and huge gaps are
    // capped first.
    if (!(gapInUnits < widest)) return static_cast<std::int64_t>(widest);
    return static_cast<std::int64_t>(rounding == AgoRounding::down ? std::floor(gapInUnits) : std::round(gapInUnits));
}

std::int64_t divided(std::int64_t count, std::int64_t size, AgoRounding rounding) {
    if (rounding == AgoRounding::down) return count / size;
    // For 90 by 60 the remainder 30 doubles to 60, so the result is 2; 89 gives 1.
    return count / size + (count % size * 2 >= size ? 1 : 0);
}

}  // namespace

Ago countAgo(double seconds, const AgoRule& rule) {
    Ago out;
    out.ahead = seconds < 0;
    const double gap = std::fabs(seconds);
    out.unit = rule.smallest == AgoUnit::second ? AgoUnit::second : AgoUnit::minute;
    out.count = firstCount(out.unit == AgoUnit::second ? gap : gap / 60, rule.rounding);

    auto next = [&](AgoUnit unit, std::int64_t from, std::int64_t size) {
        if (rule.largest < unit || out.count < from) return;
        out.count = divided(out.count, size, rule.rounding);
        out.unit = unit;
    };
    if (out.unit == AgoUnit::second) next(AgoUnit::minute, 60, 60);
    if (out.unit == AgoUnit::minute) next(AgoUnit::hour, 60, 60);
    // With daysFromHours at 48, 47 hours stay hours and 48 become 2 days, since the divisor is
    // still 24.
    if (out.unit == AgoUnit::hour) next(AgoUnit::day, rule.daysFromHours, 24);
    if (out.unit == AgoUnit::day) {
        const std::int64_t days = out.count;
        struct Longer {
            AgoUnit unit;
            std::int64_t days;
        };
        for (const Longer& l : {Longer{AgoUnit::year, 365}, Longer{AgoUnit::month, 30}, Longer{AgoUnit::week, 7}})
            if (rule.largest >= l.unit && days >= l.days) {
                out.count = divided(days, l.days, rule.rounding);
                out.unit = l.unit;
                break;
            }
    }
    return out;
}

}  // namespace velto::platform
