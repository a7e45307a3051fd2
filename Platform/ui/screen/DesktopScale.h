#pragma once
// The scale the desktop asks of windows, read once as a program starts.

#include <optional>
#include <string>

#include "Platform/foundation/Environment.h"

namespace velto::ui::screen {

// Pixels per point that the desktop asks of windows: GDK_SCALE when it is a whole number from 1 to 8, else
// the scale of the X resources' Xft.dpi (`dpiScale`, the dpi over 96), from 1 to 4; 1 without either.
float desktopScale(const std::optional<std::string>& gdkScale, std::optional<float> dpiScale);
// The same from an environment and, when `readDisplay`, the display's resources (which connects to it).
float desktopScale(const platform::Environment& environment, bool readDisplay = true);

}  // namespace velto::ui::screen
