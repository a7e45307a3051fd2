// Any bytes into the readers of hub stream events, chat threads and session updates.

#include "fuzz/RecordsFuzzInput.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto broken = velto::fuzz::runRecordsInput(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "records: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
