// Any bytes, with any resizes in between, into the terminal screen and its parser.

#include "fuzz/FuzzTarget.h"
#include "fuzz/TerminalFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return velto::fuzz::stopOnBroken("terminal invariant broken", velto::fuzz::runTerminalInput(data, size));
}
