// Any bytes, cut into lines, into the hub event stream's parser.

#include "fuzz/EventsFuzzInput.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto broken = velto::fuzz::runEventsInput(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "events: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
