// Any bytes into the inbox's words rules: the user's words in a message, first lines, the words paired in
// a chat, an item's sender and where typed words go.

#include "fuzz/FuzzTarget.h"
#include "fuzz/InboxFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return velto::fuzz::stopOnBroken("inbox", velto::fuzz::runInboxInput(data, size));
}
