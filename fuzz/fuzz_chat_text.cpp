// Any bytes into the mention scan, the typed mention query and the chat titles.

#include "fuzz/ChatTextFuzzInput.h"
#include "fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return velto::fuzz::stopOnBroken("chat_text", velto::fuzz::runChatTextInput(data, size));
}
