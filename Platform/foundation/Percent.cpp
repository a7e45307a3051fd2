/*
 * Works out whole percentages by long division on 128-bit integers. Finite doubles become decimals
 * through their shortest text and counts become decimals with exponent 0, so both take the same
 * path into scaledRatio. That divides magnitudes, rounds once from the remainder and puts the sign
 * back last. Operands are capped and the quotient is checked after each digit, so a result that
 * doesn't fit comes back as none.
 */
#include "Platform/foundation/Percent.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace velto::platform {

namespace {

using Wide = ExactDecimal::Digits;

Wide magnitude(Wide x) { return x < 0 ? -x : x; }

// Digits stay below this, so that the quotient below can scale them by ten without overflowing.
constexpr Wide largestDigits = static_cast<Wide>(1'000'000'000'000'000) * 1'000'000'000'000'000;  // 1e30

// part / whole × 10^shift as a whole number, every digit counted; none for a zero whole or past 64 bits.
std::optional<std::int64_t> scaledRatio(ExactDecimal part, ExactDecimal whole, int shift, PercentRounding rounding) {
    if (whole.digits == 0) return std::nullopt;
    if (part.digits == 0) return 0;
    const bool negative = (part.digits < 0) != (whole.digits < 0);
    Wide n = magnitude(part.digits), d = magnitude(whole.digits);
    if (n > largestDigits || d > largestDigits) return std::nullopt;
    // Whether what is left below the whole number moves it one further from zero.
    auto away = [&](Wide rest) {
        // The division works on magnitudes, so rounding down moves a negative result away from
        // zero: -1 of 200 leaves quotient 0 with a rest, which gives -1.
        if (rounding == PercentRounding::down) return negative && rest != 0;
        return 2 * rest >= d;
    };
    std::int64_t k = static_cast<std::int64_t>(part.exponent) - whole.exponent + shift;
    // A negative shift scales the divisor instead of cutting digits off the dividend, so the
    // remainder still holds everything that decides the rounding.
    for (; k < 0; ++k) {
        // Below a hundredth now, the quotient only gets smaller.
        if (d / 10 > n) return away(n) ? -1 : 0;
        d *= 10;
    }
    // The negative side reaches one further, as the lowest 64-bit value has no positive
    // counterpart.
    const Wide most = static_cast<Wide>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    Wide q = n / d, r = n % d;
    if (q > most) return std::nullopt;
    // Each round brings down one more digit: 2 / 3 with shift 2 goes 0, 6, 66 with rest 2, and
    // nearest then makes it 67.
    for (; k > 0; --k) {
        q = q * 10 + (r * 10) / d;
        r = (r * 10) % d;
        if (q > most) return std::nullopt;
    }
    if (away(r)) ++q;
    // Rounding may have carried the quotient just past the limit, so it is checked again.
    if (q > most) return std::nullopt;
    return static_cast<std::int64_t>(negative ? -q : q);
}

}  // namespace

std::optional<ExactDecimal> ExactDecimal::of(double x) {
    if (!std::isfinite(x)) return std::nullopt;
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
    if (ec != std::errc()) return std::nullopt;
    const char* p = buffer;
    const bool negative = *p == '-';
    if (negative) ++p;
    ExactDecimal out;
    int count = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') {
            out.digits = out.digits * 10 + (*p - '0');
            ++count;
        }
    int exponent = 0;
    // from_chars takes a minus sign but no plus, so the plus is stepped over.
    if (p < end) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
    // The digits were read as if the point weren't there: 12.5 is written 1.25e+01, so 125 gets
    // exponent 1 - 2 = -1.
    out.exponent = exponent - (count - 1);
    // Zero has to leave here, as the loop below would never end on it; negative zero becomes plain
    // zero too.
    if (out.digits == 0) return ExactDecimal{};
    while (out.digits % 10 == 0) {
        out.digits /= 10;
        ++out.exponent;
    }
    if (negative) out.digits = -out.digits;
    return out;
}

std::optional<ExactDecimal> exactSum(ExactDecimal a, ExactDecimal b) {
    if (a.digits == 0) return b;
    if (b.digits == 0) return a;
    // The operand with the larger exponent is scaled down to the smaller one, which loses nothing:
    // 1.5 + 0.25 becomes 150 + 25 at exponent -2.
    if (a.exponent < b.exponent) std::swap(a, b);
    for (int i = b.exponent; i < a.exponent; ++i) {
        if (magnitude(a.digits) > largestDigits) return std::nullopt;
        a.digits *= 10;
    }
    const Wide sum = a.digits + b.digits;
    if (magnitude(sum) > largestDigits) return std::nullopt;
    return ExactDecimal{sum, b.exponent};
}

std::optional<std::int64_t> percentOf(ExactDecimal part, ExactDecimal whole, PercentRounding rounding) {
    return scaledRatio(part, whole, 2, rounding);
}

std::optional<std::int64_t> percentOf(std::int64_t part, std::int64_t whole, PercentRounding rounding) {
    return scaledRatio(ExactDecimal{part, 0}, ExactDecimal{whole, 0}, 2, rounding);
}

std::optional<std::int64_t> percentOf(double part, double whole, PercentRounding rounding) {
    const auto p = ExactDecimal::of(part), w = ExactDecimal::of(whole);
    if (p && w) return percentOf(*p, *w, rounding);
    // With an amount that isn't finite, a finite part of an infinite whole gives 0, and an
    // infinite part or a NaN gives none.
    long double ratio = static_cast<long double>(part) / whole * 100;
    if (!std::isfinite(ratio)) return std::nullopt;
    ratio = rounding == PercentRounding::down ? std::floor(ratio) : std::round(ratio);
    if (ratio < -9.2e18L || ratio > 9.2e18L) return std::nullopt;
    return static_cast<std::int64_t>(ratio);
}

// With nearest, 995 of 1000 already gives 100; with down, 100 appears only once done reaches the
// total.
std::int64_t percentDone(std::int64_t done, std::int64_t total, PercentRounding rounding) {
    if (total <= 0 || done <= 0) return 0;
    if (done >= total) return 100;
    return percentOf(done, total, rounding).value_or(0);
}

}  // namespace velto::platform
