#pragma once
// Where the pointer is on the display, as the display itself says.

#include <optional>

namespace velto::ui::screen {

struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// The pointer's place now, in pixels of the screen; none without a display that says.
std::optional<ScreenPoint> pointerOnScreen();

}  // namespace velto::ui::screen
