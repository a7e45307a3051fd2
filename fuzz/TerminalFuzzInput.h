#pragma once
// How a fuzz input drives a terminal screen, shared by the fuzz target and the test that replays the
// inputs it found: a length byte then that many bytes to feed; a length of 0 is a resize, by the next
// two bytes. After every step the screen's invariants are checked.

#include "VeltoKit/terminal/TerminalScreen.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace velto::fuzz {

// The first broken invariant, or empty.
inline std::string terminalInvariantBroken(const kit::TerminalScreen& s) {
    const auto& size = s.size();
    if (static_cast<std::ptrdiff_t>(s.lines().size()) != size.rows) return "line count";
    for (const auto& line : s.lines()) {
        if (static_cast<std::ptrdiff_t>(line.cells.size()) != size.columns) return "cells in a line";
    }
    if (s.cursor().row < 0 || s.cursor().row >= size.rows) return "cursor row";
    if (s.cursor().column < 0 || s.cursor().column >= size.columns) return "cursor column";
    if (size.rows > 1 ? !(0 <= s.top() && s.top() < s.bottom() && s.bottom() <= size.rows - 1)
                      : (s.top() != 0 || s.bottom() != 0)) {
        return "scrolling region";
    }
    if (static_cast<std::ptrdiff_t>(s.scrollback().size()) > s.scrollbackLimit()) return "scroll-back limit";
    return {};
}

// Runs the input; gives the first broken invariant, or empty.
inline std::string runTerminalInput(const std::uint8_t* data, std::size_t size) {
    kit::TerminalScreen screen(kit::TerminalSize(20, 6));
    screen.setScrollbackLimit(50);
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length = data[at++];
        if (length == 0) {
            if (size - at < 2) break;
            screen.resize(kit::TerminalSize(data[at] % 130, data[at + 1] % 50));
            at += 2;
        } else {
            const std::size_t n = std::min(length, size - at);
            screen.feed(std::span(data + at, n));
            at += n;
        }
        screen.takeReplies();
        if (auto broken = terminalInvariantBroken(screen); !broken.empty()) return broken;
    }
    for (std::ptrdiff_t i = 0; i < screen.lineCount(); ++i) (void)screen.line(i).text();
    return {};
}

}  // namespace velto::fuzz
