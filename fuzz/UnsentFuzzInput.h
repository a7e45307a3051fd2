#pragma once
// How a fuzz input drives the unsent store's reader, shared by the fuzz target and the test that replays
// the inputs it found: the bytes are read as "Unsent.json"; what reads is written out and read back,
// which must work and give the same contents.

#include <cstddef>
#include <cstdint>
#include <string>

#include "VeltoKit/chat/FileUnsentStore.h"

namespace velto::fuzz {

inline std::string runUnsentInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto read = kit::UnsentFiles::decode(bytes);
    if (!read) return {};
    // Empty drafts are never written, so they don't come back.
    std::erase_if(read->drafts, [](const auto& e) { return e.second.isEmpty(); });
    std::erase_if(read->projectDrafts, [](const auto& e) { return e.second.isEmpty(); });
    const std::string written = kit::UnsentFiles::encode(*read);
    auto again = kit::UnsentFiles::decode(written);
    if (!again) return "a written list that doesn't read: " + again.error().message();
    if (!(*again == *read)) return "a list that reads differently once written";
    return {};
}

}  // namespace velto::fuzz
