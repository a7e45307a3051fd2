/*
 * Reads and drives other programs' windows over an X connection, with plain Xlib requests and
 * XTEST input. A ShownWindow from shown(), find() or firstMapped() is passed back to the other
 * methods; it is a snapshot, so its place and size go stale once the window moves. Methods that
 * change something end in XSync: the server has processed the request by then, though the window's
 * program may not have reacted yet. X errors are swallowed for the whole process, so failures show
 * in return values. StartingWindowManager holds back other programs' maps over its own connection.
 */
#include "tests/support/display/XPointer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <sys/select.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace velto::test {

namespace {

Display* x(void* d) { return static_cast<Display*>(d); }

// Prefers the UTF-8 _NET_WM_NAME and falls back to the older WM_NAME. A _NET_WM_NAME that exists
// decides even when it is empty. The length 1024 counts 32-bit units, so at most 4096 bytes of a
// title are read.
std::string titleOf(Display* display, Window window) {
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
        data) {
        out.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return out;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        out = name;
        XFree(name);
    }
    return out;
}

// A window the program closes while the walk looks at it is gone by the time the server answers; Xlib's
// own handler would end the test for it. The call that asked then reports failure and the walk skips it.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

XPointer::XPointer(const std::string& display) {
    // Xlib keeps one error handler for the process, so this also covers its other X connections
    // and stays in place after this object is gone.
    XSetErrorHandler(ignoreErrors);
    display_ = XOpenDisplay(display.c_str());
    if (!display_) return;
    int event = 0, error = 0, major = 0, minor = 0;
    xtest_ = XTestQueryExtension(x(display_), &event, &error, &major, &minor);
}

XPointer::~XPointer() {
    if (display_) XCloseDisplay(x(display_));
}

// Walks the window tree from the root. A titled window is listed and not entered; an untitled one
// is taken for a frame and searched, down to four levels below the root. Windows that aren't
// viewable are skipped along with what they hold.
std::vector<ShownWindow> XPointer::shown() {
    std::vector<ShownWindow> out;
    if (!display_) return out;
    Display* d = x(display_);
    XSync(d, False);
    // Top-level windows, and a few levels further in for a window manager's frames.
    std::function<void(Window, int)> walk = [&](Window parent, int depth) {
        Window root = 0, up = 0;
        Window* children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, parent, &root, &up, &children, &n)) return;
        for (unsigned int i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
            std::string title = titleOf(d, children[i]);
            if (title.empty()) {
                if (depth < 3) walk(children[i], depth + 1);
                continue;
            }
            // Attributes give a place relative to the parent, so the window's origin is translated
            // to the root: a borderless client at (4, 24) in a borderless frame at (100, 50) comes
            // out at (104, 74).
            int rx = 0, ry = 0;
            Window child = 0;
            XTranslateCoordinates(d, children[i], root, 0, 0, &rx, &ry, &child);
            out.push_back({children[i], std::move(title), rx, ry, a.width, a.height});
        }
        if (children) XFree(children);
    };
    walk(DefaultRootWindow(d), 0);
    return out;
}

bool XPointer::grabServer() {
    if (!display_) return false;
    XGrabServer(x(display_));
    // The grab sits in Xlib's buffer until it is sent; the sync makes it hold before the caller
    // goes on.
    XSync(x(display_), False);
    return true;
}

void XPointer::ungrabServer() {
    if (!display_) return;
    XUngrabServer(x(display_));
    XSync(x(display_), False);
}

// The server lists siblings from the bottom of the stack up, so of two matching siblings the lower
// one is returned.
std::optional<ShownWindow> XPointer::find(const std::string& start) {
    for (auto& w : shown())
        if (w.title.starts_with(start)) return w;
    return std::nullopt;
}

// Climbs from the window to the ancestor whose parent is the root, giving up after eight levels or
// when a window on the way is gone. The title is copied from the argument, since a frame often has
// none.
std::optional<ShownWindow> XPointer::frame(const ShownWindow& window) {
    if (!display_) return std::nullopt;
    Display* d = x(display_);
    XSync(d, False);
    Window at = window.id;
    for (int depth = 0; depth < 8; ++depth) {
        Window root = 0, up = 0;
        Window* children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, at, &root, &up, &children, &n)) return std::nullopt;
        if (children) XFree(children);
        if (up == root || up == 0) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(d, at, &a)) return std::nullopt;
            // This window's parent is the root, so its x and y are already screen coordinates of
            // its outer corner. The border lies outside the width: 400 wide with a border of 2
            // gives 404.
            return ShownWindow{at, window.title, a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
        }
        at = up;
    }
    return std::nullopt;
}

std::pair<int, int> XPointer::screenSize() {
    if (!display_) return {0, 0};
    Display* d = x(display_);
    return {DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
}

bool XPointer::move(const ShownWindow& window, int px, int py) {
    if (!connected()) return false;
    Display* d = x(display_);
    // Screen -1 means the one the pointer is on. The point is added to the stored place: 10 in a
    // window at x 100 goes to 110, even if the window has moved since.
    XTestFakeMotionEvent(d, -1, window.x + px, window.y + py, CurrentTime);
    XSync(d, False);
    return true;
}

bool XPointer::click(const ShownWindow& window, int px, int py) {
    if (!move(window, px, py)) return false;
    Display* d = x(display_);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    return true;
}

bool XPointer::drag(const ShownWindow& window, int px, int py, int dx, int dy) {
    if (!move(window, px, py)) return false;
    Display* d = x(display_);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    // The press has to be processed at the starting point before the first step moves the pointer
    // away.
    XSync(d, False);
    // On in steps, at a hand's pace: a window manager reads where the pointer is as it starts the move,
    // and a button let go by then ends the move before it began.
    constexpr int steps = 8;
    // Multiplying before dividing makes the last step land exactly on the target: for dx = 100 the
    // offsets are 12, 25, 37, 50, 62, 75, 87 and 100.
    for (int i = 1; i <= steps; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        XTestFakeMotionEvent(d, -1, window.x + px + dx * i / steps, window.y + py + dy * i / steps, CurrentTime);
        XSync(d, False);
    }
    // Leaves the last motion time to be acted on before the button goes up.
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    return true;
}

// Events queue on this connection from here on, so firstMapped() finds windows that mapped before
// it was called. Without this call it hears nothing. The mask covers the root's direct children,
// so a client mapped inside a frame isn't heard.
bool XPointer::watchMaps() {
    if (!display_) return false;
    Display* d = x(display_);
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    return true;
}

std::optional<std::pair<ShownWindow, std::vector<std::uint32_t>>> XPointer::firstMapped(const std::string& start, int seconds) {
    if (!display_) return std::nullopt;
    Display* d = x(display_);
    const int fd = ConnectionNumber(d);
    // Counts idle waits of 10 ms, a hundred to the second: 2 seconds allow 200 of them. Time spent
    // on events isn't counted, so a busy display can stretch the wait.
    for (int waited = 0; waited < seconds * 100;) {
        if (XPending(d) == 0) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(fd, &readable);
            timeval tenth{0, 10000};
            if (select(fd + 1, &readable, nullptr, nullptr, &tenth) == 0) ++waited;
            continue;
        }
        XEvent event;
        XNextEvent(d, &event);
        if (event.type != MapNotify) continue;
        // Requests on one connection are handled in order, so the grab is in force before the
        // title, the geometry and the pixels are read, and all three belong to the same moment.
        // Each way out from here has to release it.
        XGrabServer(d);
        const Window id = event.xmap.window;
        std::string title = titleOf(d, id);
        XWindowAttributes a{};
        if (!title.starts_with(start) || !XGetWindowAttributes(d, id, &a)) {
            XUngrabServer(d);
            continue;
        }
        ShownWindow window{id, std::move(title), a.x, a.y, a.width, a.height};
        // Empty when the image can't be read, for instance when part of the window lies off the
        // screen; the window is returned all the same.
        std::vector<std::uint32_t> pixels = this->pixels(window);
        XUngrabServer(d);
        // Sends the release out; left in the buffer, it would keep the other programs frozen.
        XSync(d, False);
        return std::pair{std::move(window), std::move(pixels)};
    }
    return std::nullopt;
}

bool XPointer::focus(const ShownWindow& window) {
    if (!display_) return false;
    Display* d = x(display_);
    // The server refuses focus to a window that isn't viewable, and the error handler hides that,
    // so the focus is asked for afterwards to learn the outcome.
    XSetInputFocus(d, window.id, RevertToParent, CurrentTime);
    XSync(d, False);
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(d, &focused, &revert);
    return focused == window.id;
}

bool XPointer::focused(const ShownWindow& window) {
    if (!display_) return false;
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(x(display_), &focused, &revert);
    return focused == window.id;
}

bool XPointer::focusRoot() {
    if (!display_) return false;
    Display* d = x(display_);
    // focus() reads nothing but the id, so the other fields can stay at their defaults.
    return focus(ShownWindow{.id = DefaultRootWindow(d)});
}

bool XPointer::key(const std::string& name, bool shift) {
    if (!connected()) return false;
    Display* d = x(display_);
    // A name becomes a symbol and then the key that carries it. Shift isn't implied: "a" and "A"
    // share a key on usual layouts, so a capital needs the shift argument.
    const KeySym sym = XStringToKeysym(name.c_str());
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    const KeyCode shiftKey = XKeysymToKeycode(d, XK_Shift_L);
    // Checked before anything is sent, so a failure leaves no key held down.
    if (code == 0 || (shift && shiftKey == 0)) return false;
    if (shift) XTestFakeKeyEvent(d, shiftKey, True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(d, shiftKey, False, CurrentTime);
    XSync(d, False);
    return true;
}

// Sends the WM_DELETE_WINDOW message straight to the window, with no window manager in between.
// The program decides what to do with it, so true doesn't mean that the window has closed.
bool XPointer::close(const ShownWindow& window) {
    if (!display_) return false;
    Display* d = x(display_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.id;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, the event goes to the client that created the window.
    const bool sent = XSendEvent(d, window.id, False, NoEventMask, &event) != 0;
    XSync(d, False);
    return sent;
}

bool XPointer::destroy(const ShownWindow& window) {
    if (!display_) return false;
    Display* d = x(display_);
    XDestroyWindow(d, window.id);
    XSync(d, False);
    // True says that the request was made; a window that was already gone gives the same result.
    return true;
}

std::vector<std::uint32_t> XPointer::pixels(const ShownWindow& window) {
    std::vector<std::uint32_t> out;
    if (!display_) return out;
    Display* d = x(display_);
    // The size comes from the snapshot: if the window has shrunk since, the area reaches beyond
    // it, the server refuses and the result is empty.
    XImage* image = XGetImage(d, window.id, 0, 0, static_cast<unsigned>(window.width), static_cast<unsigned>(window.height),
                              AllPlanes, ZPixmap);
    if (!image) return out;
    out.reserve(static_cast<std::size_t>(window.width) * static_cast<std::size_t>(window.height));
    // Pixel (col, row) ends up at row * width + col, so (5, 3) in a window 200 wide is item 605.
    // The mask drops whatever a 32-bit visual keeps above the colour.
    for (int row = 0; row < window.height; ++row)
        for (int col = 0; col < window.width; ++col)
            out.push_back(static_cast<std::uint32_t>(XGetPixel(image, col, row) & 0xFFFFFF));
    XDestroyImage(image);
    return out;
}

namespace {

// The whole of a property of 32-bit items of `type`; Xlib hands them over as longs.
std::vector<unsigned long> longsOf(Display* d, Window window, const std::string& property, Atom type) {
    std::vector<unsigned long> out;
    // Looks the name up without creating it; a name the server doesn't know can't be a property of
    // any window.
    Atom name = XInternAtom(d, property.c_str(), True);
    if (name == None) return out;
    // Reads up to 65536 items at a time, and the offset counts 32-bit units, the same as items.
    // For 100000 items the first read leaves 137856 bytes, and the second starts at 65536 and
    // brings the other 34464.
    for (long offset = 0;;) {
        Atom got = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, window, name, offset, 65536, False, type, &got, &format, &count, &after, &data) != Success) break;
        if (data && got == type && format == 32) {
            // An item fills a whole long, 8 bytes on 64-bit Linux, while count is in items, so the
            // pointer has to step by longs.
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            out.insert(out.end(), items, items + count);
        }
        if (data) XFree(data);
        // On a type mismatch the server returns no items but a remaining size above zero; without
        // the type test the loop would ask for the same offset forever.
        if (got != type || format != 32 || after == 0) break;
        offset += static_cast<long>(count);
    }
    return out;
}

}  // namespace

ShownWindow XPointer::workArea() {
    const auto [width, height] = screenSize();
    ShownWindow area{.width = width, .height = height};
    if (!display_) return area;
    Display* d = x(display_);
    const std::vector<unsigned long> got = longsOf(d, RootWindow(d, 0), "_NET_WORKAREA", XA_CARDINAL);
    // The property holds x, y, width and height for each desktop in turn, so the first four items
    // are the first desktop's. A missing or zero-sized area leaves the whole screen.
    if (got.size() < 4 || got[2] == 0 || got[3] == 0) return area;
    area.x = static_cast<int>(got[0]);
    area.y = static_cast<int>(got[1]);
    area.width = static_cast<int>(got[2]);
    area.height = static_cast<int>(got[3]);
    return area;
}

bool XPointer::managed() {
    if (!display_) return false;
    Display* d = x(display_);
    XWindowAttributes root{};
    // One client at a time can select this mask on the root, and all_event_masks joins the masks
    // of all clients, so the bit shows that some manager is there. The property is needed as well:
    // StartingWindowManager sets the mask without it, so it doesn't count as managing by itself.
    if (!XGetWindowAttributes(d, RootWindow(d, 0), &root) || (root.all_event_masks & SubstructureRedirectMask) == 0) return false;
    return !longsOf(d, RootWindow(d, 0), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

std::vector<std::string> XPointer::atoms(const ShownWindow& window, const std::string& property) {
    std::vector<std::string> out;
    if (!display_) return out;
    Display* d = x(display_);
    for (unsigned long atom : longsOf(d, window.id, property, XA_ATOM)) {
        char* name = XGetAtomName(d, static_cast<Atom>(atom));
        // A value that isn't a known atom has no name and is left out, so the result can be
        // shorter than the property.
        if (!name) continue;
        out.emplace_back(name);
        XFree(name);
    }
    return out;
}

std::vector<unsigned long> XPointer::cardinals(const ShownWindow& window, const std::string& property) {
    if (!display_) return {};
    return longsOf(x(display_), window.id, property, XA_CARDINAL);
}

std::vector<unsigned long> XPointer::ownTyped(const ShownWindow& window, const std::string& property) {
    if (!display_) return {};
    const Atom type = XInternAtom(x(display_), property.c_str(), True);
    if (type == None) return {};
    return longsOf(x(display_), window.id, property, type);
}

// Replaces the whole resource text; earlier settings aren't merged in.
bool XPointer::setResources(const std::string& text) {
    if (!display_) return false;
    Display* d = x(display_);
    const Window root = RootWindow(d, 0);
    if (text.empty())
        XDeleteProperty(d, root, XA_RESOURCE_MANAGER);
    else
        XChangeProperty(d, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    XSync(d, False);
    return true;
}

}  // namespace velto::test

namespace velto::test {

namespace {

// An X error handler gets no user data, so the refusal is passed through this variable, which is
// reset before each try.
bool refused = false;
int noteRefusal(Display*, XErrorEvent* event) {
    // BadAccess is the server's answer when another client already redirects the root's children.
    if (event->error_code == BadAccess) refused = true;
    return 0;
}

}  // namespace

StartingWindowManager::StartingWindowManager(const std::string& display) {
    display_ = XOpenDisplay(display.c_str());
    if (!display_) return;
    Display* d = x(display_);
    refused = false;
    XSetErrorHandler(noteRefusal);
    XSelectInput(d, DefaultRootWindow(d), SubstructureRedirectMask);
    // The refusal arrives as an asynchronous error, so it has to be drawn in while noteRefusal is
    // still installed and before the flag is read.
    XSync(d, False);
    XSetErrorHandler(ignoreErrors);
    running_ = !refused;
}

StartingWindowManager::~StartingWindowManager() {
    // Closing the connection ends the redirection, so later maps take effect directly again unless
    // another manager steps in.
    if (display_) XCloseDisplay(x(display_));
}

// Redirected maps wait until this runs, so a test has to call it repeatedly. Windows stay in
// missed_ after they are shown: one that asks twice is mapped the second time, and the result is 1
// after both calls.
int StartingWindowManager::handle() {
    if (!running_) return 0;
    Display* d = x(display_);
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == MapRequest) {
            const Window w = event.xmaprequest.window;
            if (std::find(missed_.begin(), missed_.end(), w) == missed_.end()) missed_.push_back(w);
            else XMapWindow(d, w);
        } else if (event.type == ConfigureRequest) {
            // Moves and resizes are granted as asked. All fields are filled in, and value_mask
            // tells the server which of them the program really set.
            XWindowChanges changes{event.xconfigurerequest.x, event.xconfigurerequest.y, event.xconfigurerequest.width,
                                   event.xconfigurerequest.height, event.xconfigurerequest.border_width,
                                   event.xconfigurerequest.above, event.xconfigurerequest.detail};
            XConfigureWindow(d, event.xconfigurerequest.window, static_cast<unsigned>(event.xconfigurerequest.value_mask), &changes);
        }
    }
    XSync(d, False);
    return static_cast<int>(missed_.size());
}

}  // namespace velto::test
