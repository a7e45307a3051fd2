#pragma once
// An instant, as the platform's Date holds it: seconds since 2001-01-01 00:00:00 UTC in a double.

#include <chrono>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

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

// ISO 8601 texts of hub times.
namespace iso8601 {

// The strict fast form: YYYY-MM-DDTHH:MM:SS[.fraction]Z at fixed byte positions.
std::optional<Date> fast(std::string_view text);
// The general extended form with a fraction of seconds (required), Z or a numeric offset.
std::optional<Date> withFraction(std::string_view text);
// The general extended form without a fraction, Z or a numeric offset.
std::optional<Date> withoutFraction(std::string_view text);

// UTC text with milliseconds: 2024-05-01T10:20:30.123Z.
std::string writeMillis(Date d);
// UTC text in whole seconds: 2024-05-01T10:20:30Z.
std::string writeSeconds(Date d);

}  // namespace iso8601
}  // namespace velto::platform
