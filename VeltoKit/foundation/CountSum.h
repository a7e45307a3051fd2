#pragma once
// Counts from hub replies summed without overflow: any 64-bit counts give a sum that is never negative and
// stops at the largest count.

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

}  // namespace velto::kit
