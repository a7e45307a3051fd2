// Any bytes into the due-date words, the day texts, the inbox links and the notification payloads.

#include "fuzz/FuzzTarget.h"
#include "fuzz/ToDoFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return velto::fuzz::stopOnBroken("todo", velto::fuzz::runToDoInput(data, size));
}
