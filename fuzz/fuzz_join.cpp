// Any bytes into the readers of join links, codes, typed and pasted addresses and stored restart attempts.

#include "fuzz/FuzzTarget.h"
#include "fuzz/JoinFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return velto::fuzz::stopOnBroken("join", velto::fuzz::runJoinInput(data, size));
}
