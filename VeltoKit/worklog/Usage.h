#pragma once
// How much of a bot's context a turn uses.

#include <cstdint>
#include <string>

namespace velto::kit {

struct Usage {
    int64_t used = 0;
    int64_t size = 0;

    // From 0 to 1.
    double fraction() const;
    // "12.3k of 200k used".
    std::string words() const;
    // A count in thousands or millions with one decimal: "999", "1.3k", "2.5M".
    static std::string short_(int64_t n);

    bool operator==(const Usage&) const = default;
};

}  // namespace velto::kit
