#include "Platform/ui/screen/X11Clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

extern "C" Display* glfwGetX11Display(void);

namespace velto::ui::screen {

namespace {

Display* x(void* d) { return static_cast<Display*>(d); }

Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

void appendLatin1(std::string& out, const unsigned char* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (data[i] < 0x80) {
            out += static_cast<char>(data[i]);
        } else {
            out += static_cast<char>(0xC0 | (data[i] >> 6));
            out += static_cast<char>(0x80 | (data[i] & 0x3F));
        }
    }
}

}  // namespace

std::unique_ptr<X11Clipboard> X11Clipboard::ask(std::size_t most) {
    Display* windows = glfwGetX11Display();
    if (!windows) return nullptr;
    Display* d = XOpenDisplay(DisplayString(windows));
    if (!d) return nullptr;
    std::unique_ptr<X11Clipboard> read(new X11Clipboard);
    read->display_ = d;
    read->most_ = most;
    read->window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, read->window_, PropertyChangeMask);
    read->property_ = atom(d, "VELTO_PASTE");
    if (XGetSelectionOwner(d, atom(d, "CLIPBOARD")) == None) read->state_ = State::refused;
    else read->convert(atom(d, "UTF8_STRING"));
    XFlush(d);
    return read;
}

X11Clipboard::~X11Clipboard() {
    if (display_) XCloseDisplay(x(display_));
}

int X11Clipboard::connection() const { return ConnectionNumber(x(display_)); }

void X11Clipboard::convert(unsigned long target) {
    Display* d = x(display_);
    target_ = target;
    XConvertSelection(d, atom(d, "CLIPBOARD"), target, property_, window_, CurrentTime);
}

X11Clipboard::State X11Clipboard::read(bool incremental) {
    Display* d = x(display_);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Read whole only up to what is kept; a larger text is cut there, as the field would cut it.
    const long words = static_cast<long>((most_ - text_.size()) / 4 + 1);
    if (XGetWindowProperty(d, window_, property_, 0, words, True, AnyPropertyType, &type, &format, &count, &after, &data) != Success)
        return State::refused;
    State state = State::waiting;
    if (!incremental && type == atom(d, "INCR")) {
        // A large text comes in pieces, each asked for by deleting the last (done by the read above).
        incremental_ = true;
    } else if (format != 8 || (type != atom(d, "UTF8_STRING") && type != XA_STRING)) {
        state = incremental && count == 0 ? State::answered : State::refused;
    } else if (count == 0) {
        state = State::answered;
    } else {
        const auto* bytes = data;
        const std::size_t n = std::min<std::size_t>(count, most_ - text_.size());
        if (type == XA_STRING) appendLatin1(text_, bytes, n);
        else text_.append(reinterpret_cast<const char*>(bytes), n);
        state = !incremental || text_.size() >= most_ ? State::answered : State::waiting;
    }
    if (data) XFree(data);
    return state;
}

X11Clipboard::State X11Clipboard::take() {
    Display* d = x(display_);
    // Ends on XPending, which flushes too: a flush after it would move an answer that came meanwhile into
    // Xlib's queue, and the connection would no longer wake the loop that waits on it for that answer.
    while (state_ == State::waiting && XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == SelectionNotify && event.xselection.requestor == window_ && !incremental_) {
            if (event.xselection.property != None) {
                state_ = read(false);
            } else if (target_ != XA_STRING) {
                // An owner that has no UTF-8 may still have Latin-1.
                convert(XA_STRING);
                XFlush(d);
            } else {
                state_ = State::refused;
            }
        } else if (event.type == PropertyNotify && incremental_ && event.xproperty.window == window_ &&
                   event.xproperty.atom == property_ && event.xproperty.state == PropertyNewValue) {
            state_ = read(true);
        }
    }
    return state_;
}

}  // namespace velto::ui::screen
