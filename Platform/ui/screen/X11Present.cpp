#include "Platform/ui/screen/X11Present.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <cairo.h>

#include <algorithm>
#include <utility>
#include <vector>

// GLFW's own declarations of these need the RandR headers as well; these two are all that is used.
extern "C" {
Display* glfwGetX11Display(void);
::Window glfwGetX11Window(GLFWwindow* window);
}

// Xlib's hooks for an extension's errors, from its internal header (which also defines min and max).
using ErrorHook = int (*)(Display*, xError*, XExtCodes*, int*);
using WireErrorHook = Bool (*)(Display*, XErrorEvent*, xError*);
extern "C" {
ErrorHook XESetError(Display* display, int extension, ErrorHook hook);
WireErrorHook XESetWireToError(Display* display, int errorNumber, WireErrorHook hook);
}

namespace velto::ui::screen {
namespace {

// Xlib's own handler ends the process on any error. One window that another program destroyed must not
// end the application: its error is dropped here and the window is found gone where it is used.
int dropError(Display*, XErrorEvent*) { return 0; }

XErrorHandler xlibsOwn = nullptr;
Display* hooked = nullptr;
std::vector<WireErrorHook> wireBefore;

// True when the handler set now is Xlib's own, which would end the process. The windowing library puts that
// one back after its own calls, and a request it makes before this program's next call can fail then.
bool processEndingHandlerSet() {
    const XErrorHandler now = XSetErrorHandler(dropError);
    if (now == xlibsOwn || now == dropError) return true;
    XSetErrorHandler(now);  // someone's own handler, waiting for this error
    return false;
}

// An error answering a request that waits for its reply.
int beforeReplyError(Display*, xError*, XExtCodes*, int* answer) {
    if (!processEndingHandlerSet()) return False;
    *answer = 0;
    return True;
}

// Any error, whether it answers a waiting request or comes later.
Bool beforeAnyError(Display* display, XErrorEvent* event, xError* wire) {
    const auto code = static_cast<std::size_t>(wire->errorCode);
    if (code < wireBefore.size() && wireBefore[code] && !wireBefore[code](display, event, wire)) return False;
    return processEndingHandlerSet() ? False : True;
}

void hook(Display* display) {
    if (hooked == display) return;
    hooked = display;
    XSetErrorHandler(nullptr);
    xlibsOwn = XSetErrorHandler(dropError);
    if (XExtCodes* codes = XAddExtension(display)) XESetError(display, codes->extension, beforeReplyError);
    // The core protocol's errors; extensions convert their own codes, above these.
    wireBefore.assign(BadImplementation + 1, nullptr);
    for (int code = BadRequest; code <= BadImplementation; ++code) wireBefore[static_cast<std::size_t>(code)] = XESetWireToError(display, code, beforeAnyError);
}

}  // namespace

void keepXErrorsToTheirWindow() {
    Display* display = glfwGetX11Display();
    if (!display) return;
    hook(display);
    XSetErrorHandler(dropError);
}

namespace {

// The display and X window of a window on X, with its errors kept to it; no display when it isn't on X.
std::pair<Display*, ::Window> onX11(GLFWwindow* window) {
    Display* display = glfwGetX11Display();
    const ::Window id = display && window ? glfwGetX11Window(window) : 0;
    if (id == 0) return {nullptr, 0};
    keepXErrorsToTheirWindow();
    return {display, id};
}

}  // namespace

namespace {

// A window of a fixed size keeps its hints' smallest and largest size at the size it is given, as the
// windowing library's own resizing would write them; the rest of its hints stay.
void keepSizeFixed(Display* display, ::Window id, int width, int height) {
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    long supplied = 0;
    if (XGetWMNormalHints(display, id, hints, &supplied) && (hints->flags & PMaxSize) != 0) {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
        XSetWMNormalHints(display, id, hints);
    }
    XFree(hints);
}

}  // namespace

Presented presentOnX11(GLFWwindow* window, cairo_surface_t* image, Rgba background, std::optional<Reshape> reshape) {
    Display* display = glfwGetX11Display();
    if (!display || !window) return Presented::notOnX11;
    const ::Window id = glfwGetX11Window(window);
    if (id == 0) return Presented::notOnX11;
    keepXErrorsToTheirWindow();
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, id, &attributes)) return Presented::gone;
    // Covers the window at the size it has and at the one it is given, so that neither repeats the frame.
    const int width = std::max({attributes.width, reshape ? reshape->width : 0, 1});
    const int height = std::max({attributes.height, reshape ? reshape->height : 0, 1});
    const Pixmap pixmap = XCreatePixmap(display, id, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                        static_cast<unsigned>(attributes.depth));
    cairo_surface_t* target = cairo_xlib_surface_create(display, pixmap, attributes.visual, width, height);
    cairo_t* cr = cairo_create(target);
    // What lies beyond the frame (a size the window system gave before the next frame) is the window's colour.
    paintWith(cr, background);
    cairo_paint(cr);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    // The server paints the window from it wherever it shows, before this program hears of it.
    XSetWindowBackgroundPixmap(display, id, pixmap);
    XFreePixmap(display, pixmap);
    if (reshape && reshape->width > 0 && reshape->height > 0) {
        const auto w = static_cast<unsigned>(reshape->width), h = static_cast<unsigned>(reshape->height);
        keepSizeFixed(display, id, reshape->width, reshape->height);
        if (reshape->at) XMoveResizeWindow(display, id, reshape->at->first, reshape->at->second, w, h);
        else XResizeWindow(display, id, w, h);
    }
    XClearArea(display, id, 0, 0, 0, 0, False);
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

void markHanging(GLFWwindow* window) {
    auto [display, id] = onX11(window);
    if (!display) return;
    Atom utility = XInternAtom(display, "_NET_WM_WINDOW_TYPE_UTILITY", False);
    XChangeProperty(display, id, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&utility), 1);
    // Added to what the windowing library put there (kept above); read by the window manager as it maps it.
    Atom skip[] = {XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False), XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False)};
    XChangeProperty(display, id, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<unsigned char*>(skip), 2);
    XFlush(display);
}

void mapOnX11(GLFWwindow* window) {
    auto [display, id] = onX11(window);
    if (!display) return;
    XMapRaised(display, id);
    XFlush(display);
}

namespace {

// Asks the window manager to put the frame's top left where the window's top left is (north-west
// gravity), keeping the rest of the window's size hints.
void frameFromTopLeft(GLFWwindow* window) {
    auto [display, id] = onX11(window);
    if (!display) return;
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    long supplied = 0;
    if (!XGetWMNormalHints(display, id, hints, &supplied)) hints->flags = 0;
    hints->flags |= PWinGravity;
    hints->win_gravity = NorthWestGravity;
    XSetWMNormalHints(display, id, hints);
    XFree(hints);
    XFlush(display);
}

}  // namespace

bool placeUnmanaged(GLFWwindow* window, int x, int y) {
    auto [display, id] = onX11(window);
    if (!display) return false;
    // Every window manager redirects the root window's maps and configures; only one client can.
    XWindowAttributes root{};
    if (!XGetWindowAttributes(display, DefaultRootWindow(display), &root) || (root.all_event_masks & SubstructureRedirectMask) != 0)
        return false;
    frameFromTopLeft(window);
    XMoveWindow(display, id, x, y);
    XFlush(display);
    return true;
}

std::optional<FrameExtents> frameExtents(GLFWwindow* window) {
    auto [display, id] = onX11(window);
    if (!display) return std::nullopt;
    const Atom name = XInternAtom(display, "_NET_FRAME_EXTENTS", True);
    if (name == None) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<FrameExtents> out;
    if (XGetWindowProperty(display, id, name, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success && data &&
        type == XA_CARDINAL && format == 32 && count == 4) {
        // Xlib hands 32-bit items over as longs; a manager's own numbers, so kept to a sane size.
        const auto* side = reinterpret_cast<const unsigned long*>(data);
        auto sane = [](unsigned long v) { return static_cast<int>(std::min<unsigned long>(v, 4096)); };
        out = FrameExtents{sane(side[0]), sane(side[1]), sane(side[2]), sane(side[3])};
    }
    if (data) XFree(data);
    return out;
}

std::optional<OnScreen> whereOnX11(GLFWwindow* window) {
    auto [display, id] = onX11(window);
    if (!display) return std::nullopt;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, id, &attributes)) return std::nullopt;
    int x = 0, y = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child)) return std::nullopt;
    return OnScreen{x, y, attributes.width, attributes.height};
}

std::pair<int, int> moveRequestFor(GLFWwindow* window, int x, int y) {
    auto [display, id] = onX11(window);
    if (!display) return {x, y};
    XSizeHints* hints = XAllocSizeHints();
    long supplied = 0;
    const bool staticGravity = hints && XGetWMNormalHints(display, id, hints, &supplied) && (hints->flags & PWinGravity) != 0 &&
                               hints->win_gravity == StaticGravity;
    if (hints) XFree(hints);
    // North-west, the default: the frame goes where asked. Static: the window itself does, inside its frame.
    if (!staticGravity) return {x, y};
    const FrameExtents frame = frameExtents(window).value_or(FrameExtents{});
    return {x + frame.left, y + frame.top};
}

void offerNoMaximise(GLFWwindow* window) {
    auto [display, id] = onX11(window);
    if (!display) return;
    // The Motif window manager hints, as window managers still read them: flags, functions, decorations,
    // input mode, status.
    enum : unsigned long { functions = 1, decorations = 2 };
    enum : unsigned long { functionMove = 4, functionMinimise = 8, functionClose = 32 };
    enum : unsigned long { decorationBorder = 2, decorationTitle = 8, decorationMenu = 16, decorationMinimise = 32 };
    unsigned long hints[5] = {functions | decorations, functionMove | functionMinimise | functionClose,
                              decorationBorder | decorationTitle | decorationMenu | decorationMinimise, 0, 0};
    const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, id, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
    XFlush(display);
}

std::optional<int> x11Connection() {
    Display* display = glfwGetX11Display();
    if (!display) return std::nullopt;
    const int fd = ConnectionNumber(display);
    if (fd < 0) return std::nullopt;
    return fd;
}

bool x11EventsQueued() {
    Display* display = glfwGetX11Display();
    if (!display) return false;
    keepXErrorsToTheirWindow();
    return XPending(display) > 0;
}

std::optional<std::pair<int, int>> x11Pointer() {
    Display* display = glfwGetX11Display();
    if (!display) return std::nullopt;
    keepXErrorsToTheirWindow();
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int buttons = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &buttons)) return std::nullopt;
    return std::pair{rootX, rootY};
}

bool x11HoldsFocus(std::int64_t id) {
    Display* display = glfwGetX11Display();
    if (!display || id <= 0) return false;
    keepXErrorsToTheirWindow();
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // PointerRoot and None are no window's.
    for (::Window at = focus; at > PointerRoot;) {
        if (at == static_cast<::Window>(id)) return true;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, at, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        if (parent == root) return false;
        at = parent;
    }
    return false;
}

}  // namespace velto::ui::screen
