// Any bytes into the plain feed texts, notes and job lines, and the palette's scoring.

#include "fuzz/FuzzTarget.h"
#include "fuzz/PlainFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return velto::fuzz::stopOnBroken("plain", velto::fuzz::runPlainInput(data, size));
}
