// Any bytes read as the unsent store's list, "Unsent.json".

#include "fuzz/FuzzTarget.h"
#include "fuzz/UnsentFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return velto::fuzz::stopOnBroken("unsent", velto::fuzz::runUnsentInput(data, size));
}
