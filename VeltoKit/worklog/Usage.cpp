/*
 * Turns used and total counts into a clamped fraction and short rounded words.
 */
#include "VeltoKit/worklog/Usage.h"

#include <cmath>
#include <charconv>

namespace velto::kit {
namespace {

// One decimal, locale-free, without a trailing ".0".
std::string oneDecimal(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    std::string s(buf, r.ptr);
    if (s.ends_with(".0")) s.resize(s.size() - 2);
    return s;
}

}  // namespace

double Usage::fraction() const {
    // Avoids dividing by zero when no size is known.
    if (size <= 0) return 0;
    const double f = static_cast<double>(used) / static_cast<double>(size);
    return f < 0 ? 0 : (f > 1 ? 1 : f);
}

std::string Usage::words() const { return short_(used) + " of " + short_(size) + " used"; }

std::string Usage::short_(int64_t n) {
    if (n < 1000) return std::to_string(n < 0 ? 0 : n);
    // Rounds to tenths before choosing the unit: 1,250 gives "1.3k", and 999,950 rounds up to
    // 1000.0, so it moves on to "1M".
    const double t = std::round(static_cast<double>(n) / 100.0) / 10.0;
    if (t < 1000) return oneDecimal(t) + "k";
    const double m = std::round(static_cast<double>(n) / 100000.0) / 10.0;
    return oneDecimal(m) + "M";
}

}  // namespace velto::kit
