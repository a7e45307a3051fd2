#pragma once
// One row of cells, visible or in the scroll-back.

#include "VeltoKit/terminal/TerminalCell.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace velto::kit {

struct TerminalLine {
    std::vector<TerminalCell> cells;
    bool wrapped = false;  // automatic wrapping continued this line's text on the next line

    // Every cell's text, without trailing spaces (only " ": other blank scalars are text).
    std::string text() const;

    bool operator==(const TerminalLine&) const = default;
};

}  // namespace velto::kit

template <>
struct std::hash<velto::kit::TerminalLine> {
    std::size_t operator()(const velto::kit::TerminalLine& l) const noexcept {
        std::size_t h = std::size_t(l.wrapped);
        for (const auto& c : l.cells) h = h * 1000003u ^ std::hash<velto::kit::TerminalCell>{}(c);
        return h;
    }
};
