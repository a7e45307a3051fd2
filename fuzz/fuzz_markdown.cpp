// Any bytes, in pieces the input picks, read by the streaming markdown reader.

#include "fuzz/FuzzTarget.h"
#include "fuzz/MarkdownFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return velto::fuzz::stopOnBroken("markdown", velto::fuzz::runMarkdownInput(data, size));
}
