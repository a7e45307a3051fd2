// Any bytes, cut into lines, into the hub event stream's parser.

#include "fuzz/EventsFuzzInput.h"
#include "fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return velto::fuzz::stopOnBroken("events", velto::fuzz::runEventsInput(data, size));
}
