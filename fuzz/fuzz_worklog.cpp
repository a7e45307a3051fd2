// JSON lines of session updates folded into a work log, each step worded as a line.

#include "fuzz/FuzzTarget.h"
#include "fuzz/WorklogFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return velto::fuzz::stopOnBroken("worklog", velto::fuzz::runWorklogInput(data, size));
}
