// Any bytes into the property-list reader and the agent unit written from what it reads.

#include "fuzz/PlistFuzzInput.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto broken = velto::fuzz::runPlistInput(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "plist: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
