/*
 * Works out which part of an incoming piece of text a holder still lacks. Offsets count UTF-16
 * units while the strings are UTF-8, so tail() measures the held text with utf16Length and cuts
 * the piece with utf16Suffix. Both must count malformed bytes alike, or the cut would drift.
 */
#include "VeltoKit/foundation/TextDelta.h"

#include <unicode/utf8.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

int64_t utf16Length(std::string_view utf8) {
    // A sequence that isn't UTF-8 counts as the one U+FFFD it reads as.
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int64_t>(utf8.size());
    int64_t units = 0;
    for (int64_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // Code points from U+10000 up take a surrogate pair: "a😀" is five bytes but three units.
        units += c >= 0x10000 ? 2 : 1;
    }
    return units;
}

std::string utf16Suffix(std::string_view utf8, int64_t units) {
    static constexpr char replacement[] = "\xEF\xBF\xBD";
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int64_t>(utf8.size());
    int64_t i = 0;
    int64_t seen = 0;
    std::string out;
    while (i < length && seen < units) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // With "a😀b" and 2 units to skip, the cut falls inside the emoji, giving U+FFFD and then
        // "b".
        if (c >= 0x10000 && seen + 1 == units) {
            // Cut between the halves of the pair: its second half stands alone.
            out.append(replacement, 3);
            seen = units;
            break;
        }
        seen += c >= 0x10000 ? 2 : 1;
    }
    out.reserve(out.size() + static_cast<size_t>(length - i));
    while (i < length) {
        const int64_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0)
            out.append(replacement, 3);
        else
            out.append(utf8.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
    }
    return out;
}

std::optional<std::string> TextDelta::tail(std::string_view held) const {
    const int64_t n = utf16Length(held);
    // The held text ends before this piece starts, so joining them would leave a gap. Otherwise
    // the overlap is skipped by length alone: holding "Hello w" (7) with offset 5 and text "
    // world" skips 2 and gives "orld".
    if (n < offset) return std::nullopt;
    // offset >= 0 (checked on reading) and n >= offset, so this doesn't overflow.
    return utf16Suffix(text, n - offset);
}

TextDelta TextDelta::read(const Obj& o) {
    TextDelta d;
    d.chatId = o.required<std::string>("chatId");
    d.messageId = o.required<std::string>("messageId");
    auto offset = o.need("offset");
    d.offset = offset.as<int64_t>();
    // tail() relies on this check for its subtraction.
    if (d.offset < 0) offset.fail(platform::json::DecodeError::Kind::corrupted, "An offset can't be below zero.");
    d.text = o.required<std::string>("text");
    return d;
}

Ordered TextDelta::toJson() const {
    Ordered out = Ordered::object();
    out["chatId"] = chatId;
    out["messageId"] = messageId;
    out["offset"] = offset;
    out["text"] = text;
    return out;
}

}  // namespace velto::kit
