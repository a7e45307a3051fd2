// Takes the clipboard of $DISPLAY and never answers a request for it, until killed: for trying a paste
// against a hung clipboard owner by hand.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/display/SilentClipboard.h"

int main() {
    const char* display = std::getenv("DISPLAY");
    velto::test::SilentClipboard owner(display ? display : "");
    if (!owner.holds()) {
        std::fprintf(stderr, "Couldn't take the clipboard of %s.\n", display ? display : "(no DISPLAY)");
        return 1;
    }
    std::printf("Holding the clipboard of %s; it never answers.\n", display);
    std::fflush(stdout);
    for (;;) ::pause();
}
