#pragma once
// How long ago a moment was, as a count of one unit, under a named rounding; each caller keeps its own
// words for the count. The counts are those of the gap's size, so a moment ahead of now (a clock moved
// back) is counted the same way and marked.

#include <cstdint>

namespace velto::platform {

// Weeks are 7 days, months 30 and years 365.
enum class AgoUnit { second, minute, hour, day, week, month, year };

enum class AgoRounding {
    // Whole units passed: 119 s is 1 minute, 23 h 59 min is 23 hours.
    down,
    // Halves away from zero, each unit rounding the count of the one below it, never the raw gap:
    // 89.5 s is 90 s and so 2 minutes, 3,570 s is 60 minutes and so 1 hour.
    nearestByStep,
};

struct AgoRule {
    AgoRounding rounding = AgoRounding::down;
    // The unit of a gap too short for the next one; second or minute.
    AgoUnit smallest = AgoUnit::minute;
    // Counts past it stay in it: "1,000 hours" where there are no days.
    AgoUnit largest = AgoUnit::day;
    // The first count of hours given in days: 24, or 48 where a single day is never said.
    std::int64_t daysFromHours = 24;
};

struct Ago {
    // Never negative, and at most 9.2e18 of the smallest unit; 0 for a gap that isn't a number.
    std::int64_t count = 0;
    AgoUnit unit = AgoUnit::minute;
    // The moment lies after now.
    bool ahead = false;
    bool operator==(const Ago&) const = default;
};

// `seconds` is now minus the moment. A unit gives way to the next once its count reaches the next one's
// size (60 seconds, 60 minutes, `daysFromHours` hours, 7, 30 or 365 days).
Ago countAgo(double seconds, const AgoRule& rule);

}  // namespace velto::platform
