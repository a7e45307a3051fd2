#pragma once
// One grid cell: a character as written (a scalar and any zero-width scalars appended to it),
// its style, and whether it is the left half of a double-width character.

#include "VeltoKit/terminal/TerminalCellText.h"
#include "VeltoKit/terminal/TerminalStyle.h"

#include <cstddef>
#include <functional>
#include <type_traits>

namespace velto::kit {

struct TerminalCell {
    TerminalCellText text = " ";  // empty in the right half of a double-width character
    TerminalStyle style;
    bool wide = false;

    TerminalCell() = default;
    TerminalCell(TerminalCellText text, TerminalStyle style, bool wide) : text(text), style(style), wide(wide) {}

    // " " in the plain style.
    static TerminalCell blank() { return TerminalCell(); }

    bool operator==(const TerminalCell&) const = default;
};

// Lines of cells are copied, filled and dropped by the thousand while output scrolls.
static_assert(std::is_trivially_copyable_v<TerminalCell> && sizeof(TerminalCell) == 32);

}  // namespace velto::kit

template <>
struct std::hash<velto::kit::TerminalCell> {
    std::size_t operator()(const velto::kit::TerminalCell& c) const noexcept {
        std::size_t h = std::hash<velto::kit::TerminalCellText>{}(c.text);
        h = h * 1000003u ^ std::hash<velto::kit::TerminalStyle>{}(c.style);
        return h * 2u + std::size_t(c.wide);
    }
};
