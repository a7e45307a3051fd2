// Any bytes into the readers of the connect folder's state, usage and setup files.

#include "fuzz/ConnectFuzzInput.h"
#include "fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return velto::fuzz::stopOnBroken("connect", velto::fuzz::runConnectInput(data, size));
}
