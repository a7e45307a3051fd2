// Any bytes, with any resizes in between, into the terminal screen and its parser.

#include "fuzz/TerminalFuzzInput.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto broken = velto::fuzz::runTerminalInput(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "terminal invariant broken: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
