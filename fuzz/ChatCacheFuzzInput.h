#pragma once
// How a fuzz input drives the chat cache's reader, shared by the fuzz target and the test that replays
// the inputs it found: the bytes are read as "Chats.json"; what reads is written out and read back, which
// must work and give the same written form.

#include <cstddef>
#include <cstdint>
#include <string>

#include "VeltoKit/chat/ChatCache.h"

namespace velto::fuzz {

inline std::string runChatCacheInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto read = kit::ChatCache::decode(bytes);
    if (!read || !*read) return {};
    const std::string written = kit::ChatCache::encode(**read);
    auto again = kit::ChatCache::decode(written);
    if (!again) return "a written cache that doesn't read: " + again.error().message();
    if (!*again) return "a written cache of another version";
    if (kit::ChatCache::encode(**again) != written) return "a cache that writes differently once read back";
    return {};
}

}  // namespace velto::fuzz
