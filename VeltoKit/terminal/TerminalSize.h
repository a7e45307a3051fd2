#pragma once
// A terminal's columns and rows; the screen and the pseudoterminal resize with the same value.

#include <algorithm>
#include <cstddef>
#include <functional>

namespace velto::kit {

struct TerminalSize {
    std::ptrdiff_t columns;
    std::ptrdiff_t rows;

    // A grid needs at least one cell, so smaller values are raised to 1.
    constexpr TerminalSize(std::ptrdiff_t columns, std::ptrdiff_t rows)
        : columns(std::max<std::ptrdiff_t>(columns, 1)), rows(std::max<std::ptrdiff_t>(rows, 1)) {}

    bool operator==(const TerminalSize&) const = default;
};

}  // namespace velto::kit
