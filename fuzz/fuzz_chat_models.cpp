// Any bytes into the local addresses, the typed browser address, the settings file's folders, quiet
// hours, picture marks and a reply streamed into a message model.

#include "fuzz/ChatModelsFuzzInput.h"
#include "fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return velto::fuzz::stopOnBroken("chat_models", velto::fuzz::runChatModelsInput(data, size));
}
