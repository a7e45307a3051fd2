#include "Platform/ui/screen/X11Present.h"

#include <X11/Xlib.h>
#include <cairo-xlib.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <cairo.h>

// GLFW's own declarations of these need the RandR headers as well; these two are all that is used.
extern "C" {
Display* glfwGetX11Display(void);
::Window glfwGetX11Window(GLFWwindow* window);
}

namespace velto::ui::screen {

bool presentOnX11(GLFWwindow* window, cairo_surface_t* image, Rgba background) {
    Display* display = glfwGetX11Display();
    if (!display || !window) return false;
    const ::Window id = glfwGetX11Window(window);
    XWindowAttributes attributes{};
    if (id == 0 || !XGetWindowAttributes(display, id, &attributes)) return false;
    cairo_surface_t* target = cairo_xlib_surface_create(display, id, attributes.visual, attributes.width, attributes.height);
    cairo_t* cr = cairo_create(target);
    // What lies beyond the frame (a size the window system gave before the next frame) is the window's colour.
    paintWith(cr, background);
    cairo_paint(cr);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    XFlush(display);
    return true;
}

std::optional<std::int64_t> x11WindowId(GLFWwindow* window) {
    if (!window || !glfwGetX11Display()) return std::nullopt;
    const ::Window id = glfwGetX11Window(window);
    if (id == 0) return std::nullopt;
    return static_cast<std::int64_t>(id);
}

std::optional<int> x11Connection() {
    Display* display = glfwGetX11Display();
    if (!display) return std::nullopt;
    const int fd = ConnectionNumber(display);
    if (fd < 0) return std::nullopt;
    return fd;
}

}  // namespace velto::ui::screen
