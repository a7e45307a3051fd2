#pragma once
// A share of a whole as a whole percentage, worked out exactly: from whole counts, or from each amount's
// shortest decimal with every digit counted, never from an amount rounded first. Sums of decimals stay
// exact; a percent that doesn't fit 64 bits is none rather than a wrong number.

#include <cstdint>
#include <optional>

namespace velto::platform {

enum class PercentRounding {
    down,     // toward minus infinity: 29.9 is 29, -0.5 is -1
    nearest,  // halves away from zero: 28.5 is 29, -28.5 is -29
};

// digits × 10^exponent, exactly.
struct ExactDecimal {
    __extension__ typedef __int128 Digits;
    Digits digits = 0;
    int exponent = 0;

    // A double's shortest decimal (0.1 is 1 × 10^-1); none when it isn't finite.
    static std::optional<ExactDecimal> of(double x);
    bool operator==(const ExactDecimal&) const = default;
};

// The exact sum; none once its digits pass 10^30.
std::optional<ExactDecimal> exactSum(ExactDecimal a, ExactDecimal b);

// part / whole × 100 as a whole number; none for a zero whole or a percent past 64 bits.
std::optional<std::int64_t> percentOf(ExactDecimal part, ExactDecimal whole, PercentRounding rounding);
std::optional<std::int64_t> percentOf(std::int64_t part, std::int64_t whole, PercentRounding rounding);
// Over the two amounts' shortest decimals; an amount that isn't finite is divided as a double.
std::optional<std::int64_t> percentOf(double part, double whole, PercentRounding rounding);

// The share of a total that is done, held to 0…100: 0 without a total or with nothing done, 100 once done
// reaches the total.
std::int64_t percentDone(std::int64_t done, std::int64_t total, PercentRounding rounding);

}  // namespace velto::platform
