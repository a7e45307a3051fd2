/*
 * Picks the pixels per point for windows from two sources in order: the environment, then the
 * primary monitor. The overload that takes an environment gathers both values and leaves the
 * choice to the other, which touches no display.
 */
#include "Platform/ui/screen/DesktopScale.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Platform/foundation/Numbers.h"

namespace velto::ui::screen {

float desktopScale(const std::optional<std::string>& gdkScale, std::optional<float> dpiScale) {
    if (gdkScale) {
        const auto whole = platform::readInteger(*gdkScale, platform::IntegerSign::none);
        if (whole && *whole >= 1 && *whole <= 8) return static_cast<float>(*whole);
    }
    // 1.5 passes unchanged and 6 becomes 4, while 0.75, infinity and NaN give 1.
    if (dpiScale && std::isfinite(*dpiScale) && *dpiScale > 1) return std::min(*dpiScale, 4.0f);
    return 1;
}

float desktopScale(const platform::Environment& environment, bool readDisplay) {
    std::optional<std::string> gdkScale;
    if (auto it = environment.find("GDK_SCALE"); it != environment.end()) gdkScale = it->second;
    std::optional<float> dpiScale;
    // The windowing library reads Xft.dpi from the display's resources as its content scale.
    if (readDisplay && glfwInit()) {
        if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
            float scaleX = 1, scaleY = 1;
            glfwGetMonitorContentScale(monitor, &scaleX, &scaleY);
            // The vertical scale alone decides. Without a monitor the value stays empty, which the
            // choice treats as no scale given.
            dpiScale = scaleY;
        }
    }
    return desktopScale(gdkScale, dpiScale);
}

}  // namespace velto::ui::screen
