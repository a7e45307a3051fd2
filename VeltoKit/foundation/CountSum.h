#pragma once
// Counts from hub replies summed and turned into percents without overflow: any 64-bit counts give a sum
// that is never negative and stops at the largest count, and a percent within 0 to 100.

#include <cstdint>

namespace velto::kit {

class CountSum {
public:
    void add(std::int64_t n) { sum_ += n; }
    void take(std::int64_t n) { sum_ -= n; }
    // 0 when the counts add up below 0; the largest 64-bit count when they pass it.
    std::int64_t value() const;

private:
    __extension__ typedef __int128 Wide;  // 2^63 counts of any size fit
    Wide sum_ = 0;
};

// Done times 100 over total, cut: 29 of 100 is 29. 0 without a total or when nothing is done, 100 when done
// reaches total.
std::int64_t percentCut(std::int64_t done, std::int64_t total);
// The same with halves up: 23 of 40 is 58.
std::int64_t percentRounded(std::int64_t done, std::int64_t total);

}  // namespace velto::kit
