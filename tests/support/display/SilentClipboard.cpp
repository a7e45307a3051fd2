/*
 * Claims CLIPBOARD for a tiny window that is never mapped and handles no events, so requests sent
 * to it stay unanswered.
 */
#include "tests/support/display/SilentClipboard.h"

#include <X11/Xlib.h>

namespace velto::test {

SilentClipboard::SilentClipboard(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    display_ = d;
    if (!d) return;
    const Window owner = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    XSetSelectionOwner(d, clipboard, owner, CurrentTime);
    XSync(d, False);
    // The claim itself reports no refusal, so ownership is read back from the server.
    holds_ = XGetSelectionOwner(d, clipboard) == owner;
}

SilentClipboard::~SilentClipboard() {
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

}  // namespace velto::test
