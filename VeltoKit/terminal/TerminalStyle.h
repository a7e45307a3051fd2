/*
 * Holds a cell's two colours and seven flags as a plain value that compares member by member. The
 * std::hash specialisation at the end folds the same nine members into one number, so equal styles
 * hash alike and a style can key an unordered container. A member added to the struct enters the
 * comparison by itself, but has to be added to the hash by hand.
 */
#pragma once
// The look of a terminal cell.

#include "VeltoKit/terminal/TerminalColor.h"

#include <cstddef>
#include <functional>

namespace velto::kit {

struct TerminalStyle {
    TerminalColor foreground = TerminalColor::standard();
    TerminalColor background = TerminalColor::standard();
    bool bold = false;
    bool faint = false;
    bool italic = false;
    bool underline = false;
    bool inverse = false;
    bool hidden = false;
    bool strikethrough = false;

    constexpr TerminalStyle() = default;
    // Both colours, every flag clear.
    constexpr TerminalStyle(TerminalColor foreground, TerminalColor background)
        : foreground(foreground), background(background) {}

    static constexpr TerminalStyle plain() { return TerminalStyle(); }

    constexpr bool operator==(const TerminalStyle&) const = default;
};

}  // namespace velto::kit

template <>
struct std::hash<velto::kit::TerminalStyle> {
    std::size_t operator()(const velto::kit::TerminalStyle& s) const noexcept {
        // Each flag has a bit of its own: bold with underline gives 1 | 8 = 9.
        std::size_t flags = std::size_t(s.bold) | std::size_t(s.faint) << 1 | std::size_t(s.italic) << 2 |
                            std::size_t(s.underline) << 3 | std::size_t(s.inverse) << 4 |
                            std::size_t(s.hidden) << 5 | std::size_t(s.strikethrough) << 6;
        std::size_t h = std::hash<velto::kit::TerminalColor>{}(s.foreground);
        h = h * 1000003u ^ std::hash<velto::kit::TerminalColor>{}(s.background);
        return h * 1000003u ^ flags;
    }
};
