#pragma once
// A screen of the given size after it has read `bytes`.

#include <cstddef>
#include <string_view>

#include "VeltoKit/terminal/TerminalScreen.h"

namespace velto::kit {

inline TerminalScreen screenAfter(std::string_view bytes, std::ptrdiff_t columns = 10, std::ptrdiff_t rows = 4) {
    TerminalScreen screen(TerminalSize(columns, rows));
    screen.feed(bytes);
    return screen;
}

}  // namespace velto::kit
