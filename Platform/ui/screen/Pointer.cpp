/*
 * Starts GLFW if need be, then reads the pointer from X11, giving nothing when either step fails.
 */
#include "Platform/ui/screen/Pointer.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "Platform/ui/screen/X11Present.h"

namespace velto::ui::screen {

std::optional<ScreenPoint> pointerOnScreen() {
    if (!glfwInit()) return std::nullopt;
    auto at = x11Pointer();
    if (!at) return std::nullopt;
    return ScreenPoint{at->first, at->second};
}

}  // namespace velto::ui::screen
