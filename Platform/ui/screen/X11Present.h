#pragma once
// What the windows need of the X display under GLFW, kept in one file: the X library's macros stay out of
// every other file.

#include <cstdint>
#include <optional>

#include "Platform/ui/screen/Palette.h"

struct GLFWwindow;
typedef struct _cairo_surface cairo_surface_t;

namespace velto::ui::screen {

// Puts `image` at the window's top-left corner, the rest of the window in `background`. False when the
// window isn't on an X display.
bool presentOnX11(GLFWwindow* window, cairo_surface_t* image, Rgba background);
// The window's X id; none when it isn't on an X display.
std::optional<std::int64_t> x11WindowId(GLFWwindow* window);
// The file descriptor of GLFW's X connection; none before it has one.
std::optional<int> x11Connection();

}  // namespace velto::ui::screen
