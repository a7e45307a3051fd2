// Any bytes read as the kept chats' file, "Chats.json".

#include "fuzz/ChatCacheFuzzInput.h"
#include "fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return velto::fuzz::stopOnBroken("chat_cache", velto::fuzz::runChatCacheInput(data, size));
}
