// Any bytes as a plain http reply, read whole, streamed or for a HEAD, arriving in pieces of any size.

#include "fuzz/FuzzTarget.h"
#include "fuzz/HttpReplyFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return velto::fuzz::stopOnBroken("http_reply", velto::fuzz::runHttpReplyInput(data, size));
}
