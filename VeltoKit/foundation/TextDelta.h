#pragma once
// More words of a running reply, placed by their offset in UTF-16 code units.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

struct TextDelta {
    std::string chatId;
    std::string messageId;
    int64_t offset = 0;  // UTF-16 code units into the message's text
    std::string text;

    // What to append to `held` (UTF-8): the part of `text` beyond what is held, possibly empty; none
    // when text is missing before `offset` and the chat must be loaded again. A cut inside a surrogate
    // pair leaves its second half, which becomes U+FFFD, so the held length stays offset + length.
    std::optional<std::string> tail(std::string_view held) const;

    // A negative offset fails the delta: it names no place in a text.
    static TextDelta read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const TextDelta&) const = default;
};

// The length of UTF-8 text in UTF-16 code units.
int64_t utf16Length(std::string_view utf8);

// The text after its first `units` UTF-16 code units, as valid UTF-8: a pair cut in two leaves its
// second half as U+FFFD, and a sequence that isn't UTF-8 becomes U+FFFD too. Empty when `units`
// reaches the end. Costs the text's own length.
std::string utf16Suffix(std::string_view utf8, int64_t units);

}  // namespace velto::kit
