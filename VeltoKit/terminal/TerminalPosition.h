/*
 * Couples a column and a row into one value that compares and hashes by both.
 */
#pragma once
// A place on the terminal grid, 0-based.

#include <cstddef>
#include <functional>

namespace velto::kit {

struct TerminalPosition {
    std::ptrdiff_t column = 0;
    std::ptrdiff_t row = 0;

    constexpr TerminalPosition() = default;
    constexpr TerminalPosition(std::ptrdiff_t column, std::ptrdiff_t row) : column(column), row(row) {}

    bool operator==(const TerminalPosition&) const = default;
};

}  // namespace velto::kit

template <>
struct std::hash<velto::kit::TerminalPosition> {
    // Weighting the column makes order count: with an identity std::hash, (1, 2) gives 29 and (2,
    // 1) gives 63.
    std::size_t operator()(const velto::kit::TerminalPosition& p) const noexcept {
        return std::hash<std::ptrdiff_t>{}(p.column) * 31u ^ std::hash<std::ptrdiff_t>{}(p.row);
    }
};
