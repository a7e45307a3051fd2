// Any bytes into the readers of the set-up tool's output and files, the away records and the backup replies.

#include "fuzz/SetupFuzzInput.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto broken = velto::fuzz::runSetupInput(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "setup: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
