#pragma once
// An instant, as the platform's Date holds it: seconds since 2001-01-01 00:00:00 UTC in a double. Only
// the value; its ISO 8601 texts are in Date.h, so holding a Date costs none of their changes.

#include <chrono>
#include <compare>

namespace velto::platform {

// Seconds as a double, for intervals and time limits.
using Duration = std::chrono::duration<double>;

struct Date {
    // Seconds between 1970-01-01 and 2001-01-01.
    static constexpr double unixOffset = 978307200.0;

    double sinceReference = 0;

    static Date fromUnix(double secondsSince1970) { return Date{secondsSince1970 - unixOffset}; }
    double unixSeconds() const { return sinceReference + unixOffset; }
    static Date now();

    Date operator+(Duration d) const { return Date{sinceReference + d.count()}; }
    Date operator-(Duration d) const { return Date{sinceReference - d.count()}; }
    Duration operator-(Date other) const { return Duration(sinceReference - other.sinceReference); }
    auto operator<=>(const Date&) const = default;
};

}  // namespace velto::platform
