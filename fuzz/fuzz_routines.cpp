// Any bytes into the routine and Hermes list readers, and as a trigger or cron text into the time rules.

#include "fuzz/FuzzTarget.h"
#include "fuzz/RoutinesFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return velto::fuzz::stopOnBroken("routines", velto::fuzz::runRoutinesInput(data, size));
}
