// Any bytes into the readers of hub stream events, chat threads, session updates and device vitals.

#include "fuzz/FuzzTarget.h"
#include "fuzz/RecordsFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return velto::fuzz::stopOnBroken("records", velto::fuzz::runRecordsInput(data, size));
}
