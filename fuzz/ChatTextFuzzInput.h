#pragma once
// How a fuzz input drives the chat text rules, shared by the fuzz target and the test that replays the
// inputs it found: the bytes, as they came and repaired to UTF-8, go through the mention scan, the typed
// query and both titles. Repaired text must give valid UTF-8 titles of at most six words, and mentions
// that start at an at sign inside the text, in order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/unistr.h>

#include "Platform/foundation/Utf8.h"
#include "VeltoKit/chat/ChatTitle.h"
#include "VeltoKit/chat/GroupChat.h"

namespace velto::fuzz {

// The first broken promise, or empty.
inline std::string runChatTextInput(const std::uint8_t* data, std::size_t size) {
    using kit::BotID;
    const std::vector<BotID> members{BotID::claude(), BotID::fromRaw("scout"), BotID::fromRaw("outside:Old Sage")};
    auto name = [](const BotID& bot) {
        if (bot == BotID::claude()) return std::string("Claude");
        if (bot == BotID::fromRaw("scout")) return std::string("Scout-1.");
        return std::string("Old Sage");
    };
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    // Bytes that aren't UTF-8 must not crash anything.
    (void)kit::GroupChat::mentions(raw, members, name);
    (void)kit::GroupChat::mentionQuery(raw);
    (void)kit::ChatTitle::full(raw);
    (void)kit::ChatTitle::short_(raw);

    const std::string text = platform::utf8WithReplacement(raw);
    const icu::UnicodeString units =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    int64_t after = 0;
    for (const auto& m : kit::GroupChat::mentions(text, members, name)) {
        if (m.range.start < after || m.range.length < 2 || m.range.start + m.range.length > units.length())
            return "a mention outside the text or out of order";
        if (units.charAt(static_cast<int32_t>(m.range.start)) != u'@') return "a mention that doesn't start at an at sign";
        after = m.range.start + m.range.length;
    }
    if (auto query = kit::GroupChat::mentionQuery(text); query && kit::GroupChat::handle(*query) != *query)
        return "a typed query with white space";
    const std::string full = kit::ChatTitle::full(text), shortTitle = kit::ChatTitle::short_(text);
    if (!platform::isValidUtf8(full) || !platform::isValidUtf8(shortTitle)) return "a title that isn't UTF-8";
    size_t words = 1;
    for (char c : shortTitle) words += c == ' ';
    if (words > kit::ChatTitle::maxWords) return "a short title of more than six words";
    return {};
}

}  // namespace velto::fuzz
