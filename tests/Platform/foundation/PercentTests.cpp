/*
 * Checks percentages three ways: from 64-bit counts, from doubles, and from exact decimals that
 * can be summed first. Tables run each part and whole through percentOf under both roundings,
 * where an empty result means there is no answer. The last table covers percentDone, which has an
 * answer for every pair and keeps it between 0 and 100.
 */
#include "Platform/foundation/Percent.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace velto::platform {
namespace {

// In the loops below the bare names are these roundings, while c.down and c.nearest are the
// answers expected under them.
constexpr auto down = PercentRounding::down;
constexpr auto nearest = PercentRounding::nearest;
// 2^63 - 1, and below it -2^63: the ends of the range an answer must fit.
constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t bottom = std::numeric_limits<std::int64_t>::min();

TEST(Percent, WholeCountsRoundAsNamed) {
    struct Case {
        std::int64_t part, whole;
        std::optional<std::int64_t> down, nearest;
    };
    // Only the final percent has to fit 64 bits, not the steps to it: top of 100 is top itself,
    // though top times 100 is far past the range. Of a whole of 1 the same part has no answer.
    const Case cases[] = {
        {29, 100, 29, 29},
        {2, 3, 66, 67},
        {23, 40, 57, 58},                // 57.5
        {12, 10, 120, 120},              // past the whole
        {-1, 200, -1, -1},               // -0.5: down is toward minus infinity, halves away from zero
        {-1, 300, -1, 0},                // -0.33
        {1, -3, -34, -33},               // -33.3
        {-2, -3, 66, 67},
        {1, 1000, 0, 0},                 // a tenth of a percent
        {1, 200, 0, 1},                  // half a percent
        {-1, top, -1, 0},                // a share far below a hundredth
        {0, 5, 0, 0},
        {5, 0, std::nullopt, std::nullopt},
        {0, 0, std::nullopt, std::nullopt},
        {top / 2, top, 49, 50},          // 49.999…99946, every digit counted
        {top, 100, top, top},
        {bottom, 100, bottom, bottom},
        {top, 1, std::nullopt, std::nullopt},
        {bottom, 1, std::nullopt, std::nullopt},
        {bottom, -100, std::nullopt, std::nullopt},  // 2^63 is one past the largest
    };
    for (const Case& c : cases) {
        EXPECT_EQ(percentOf(c.part, c.whole, down), c.down) << c.part << " of " << c.whole;
        EXPECT_EQ(percentOf(c.part, c.whole, nearest), c.nearest) << c.part << " of " << c.whole;
    }
}

TEST(Percent, AmountsCountEveryDigitOfTheirShortestDecimal) {
    struct Case {
        double part, whole;
        std::optional<std::int64_t> down, nearest;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A double counts as the shortest decimal that reads back as it. The limit is on the percent:
    // 9e16 of 1 is 9 * 10^18, below 2^63 (about 9.22 * 10^18), while 1e17 of 1 is 10^19 and has no
    // answer. An infinite whole makes the share 0; an infinite or NaN part has none.
    const Case cases[] = {
        {285, 1000, 28, 29},                     // 28.5, where the doubles make 28.499999999999996
        {-285, 1000, -29, -29},
        {284.9999996, 1000, 28, 28},
        {-284.9999996, 1000, -29, -28},
        {0.3, 0.30000000000000004, 99, 100},     // 99.99999999999998666…
        {2.5e-7, 1e-6, 25, 25},
        {1e-300, 3e-300, 33, 33},
        {1e-300, 1e300, 0, 0},
        {-1e-300, 1e300, -1, 0},
        {9e16, 1, 9000000000000000000, 9000000000000000000},
        {1e17, 1, std::nullopt, std::nullopt},
        {1e300, 1e-300, std::nullopt, std::nullopt},
        {5, 0, std::nullopt, std::nullopt},
        {5, inf, 0, 0},
        {inf, 5, std::nullopt, std::nullopt},
        {nan, 5, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(percentOf(c.part, c.whole, down), c.down) << c.part << " of " << c.whole;
        EXPECT_EQ(percentOf(c.part, c.whole, nearest), c.nearest) << c.part << " of " << c.whole;
    }
}

TEST(Percent, SumsOfDecimalsStayExact) {
    // The fields are digits and a power of ten, with trailing zeros moved to the power: -2500 is
    // -25 * 10^2.
    EXPECT_EQ(ExactDecimal::of(0.1), (ExactDecimal{1, -1}));
    EXPECT_EQ(ExactDecimal::of(-2500), (ExactDecimal{-25, 2}));
    EXPECT_EQ(ExactDecimal::of(0), ExactDecimal{});
    EXPECT_FALSE(ExactDecimal::of(std::numeric_limits<double>::infinity()));

    // 0.1 + 0.2 is 0.3 here, where the doubles make 0.30000000000000004.
    auto sum = exactSum(*ExactDecimal::of(0.1), *ExactDecimal::of(0.2));
    ASSERT_TRUE(sum);
    // A sum even slightly below 0.3 would round down to 99.
    EXPECT_EQ(percentOf(*sum, *ExactDecimal::of(0.3), down), 100);
    // Adding zero leaves the other number's form alone: 7 * 10^3 doesn't become 7000 * 10^0.
    EXPECT_EQ(exactSum(ExactDecimal{}, ExactDecimal{7, 3}), (ExactDecimal{7, 3}));
    // Terms that cancel keep their shared power of ten.
    EXPECT_EQ(exactSum(ExactDecimal{7, 3}, ExactDecimal{-7, 3}), (ExactDecimal{0, 3}));
    // Digits past 10^30 can't be held.
    EXPECT_FALSE(exactSum(*ExactDecimal::of(1e300), *ExactDecimal::of(1e-300)));
    // A hub's own percent as a whole number: 33.5 per hundred.
    EXPECT_EQ(percentOf(*ExactDecimal::of(33.5), ExactDecimal{100, 0}, nearest), 34);
    EXPECT_EQ(percentOf(*ExactDecimal::of(33.4999999), ExactDecimal{100, 0}, nearest), 33);
}

TEST(Percent, DoneOfATotalIsHeldToAHundred) {
    struct Case {
        std::int64_t done, total, down, nearest;
    };
    // A total or a done count that isn't positive gives 0, and 12 of 10 stops at 100. Rounded
    // down, 100 appears only when nothing is left: top - 1 of top is 99, though the nearest is
    // 100.
    const Case cases[] = {
        {0, 0, 0, 0},         {5, 0, 0, 0},          {-3, 10, 0, 0},         {3, -10, 0, 0},
        {1, 3, 33, 33},       {2, 3, 66, 67},        {29, 100, 29, 29},      {10, 10, 100, 100},
        {12, 10, 100, 100},   {top - 1, top, 99, 100}, {1, top, 0, 0},       {top, top, 100, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(percentDone(c.done, c.total, down), c.down) << c.done << " of " << c.total;
        EXPECT_EQ(percentDone(c.done, c.total, nearest), c.nearest) << c.done << " of " << c.total;
    }
}

}  // namespace
}  // namespace velto::platform
