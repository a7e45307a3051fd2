// Any bytes into the bots' reply readers, a starter filling a draft, and the import naming rules.

#include "fuzz/BotsFuzzInput.h"
#include "fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return velto::fuzz::stopOnBroken("bots", velto::fuzz::runBotsInput(data, size));
}
