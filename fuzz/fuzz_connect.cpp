// Any bytes into the readers of the connect folder's state, usage and setup files.

#include "fuzz/ConnectFuzzInput.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto broken = velto::fuzz::runConnectInput(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "connect: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
