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
namespace {

// Xlib's own handler ends the process on any error. One window that another program destroyed must not
// end the application: its error is dropped here and the window is found gone where it is used.
int dropError(Display*, XErrorEvent*) { return 0; }

}  // namespace

void keepXErrorsToTheirWindow() {
    // The windowing library puts Xlib's handler back after some of its own calls, so this is called again
    // after those.
    if (glfwGetX11Display()) XSetErrorHandler(dropError);
}

Presented presentOnX11(GLFWwindow* window, cairo_surface_t* image, Rgba background) {
    Display* display = glfwGetX11Display();
    if (!display || !window) return Presented::notOnX11;
    const ::Window id = glfwGetX11Window(window);
    if (id == 0) return Presented::notOnX11;
    keepXErrorsToTheirWindow();
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, id, &attributes)) return Presented::gone;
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
    return Presented::shown;
}

bool x11WindowGone(GLFWwindow* window) {
    Display* display = glfwGetX11Display();
    if (!display || !window) return false;
    const ::Window id = glfwGetX11Window(window);
    if (id == 0) return false;
    keepXErrorsToTheirWindow();
    XWindowAttributes attributes{};
    return !XGetWindowAttributes(display, id, &attributes);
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
