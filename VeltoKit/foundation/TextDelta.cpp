#include "VeltoKit/foundation/TextDelta.h"

#include <unicode/unistr.h>
#include <unicode/utf16.h>

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

int64_t utf16Length(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size()))).length();
}

std::optional<std::string> TextDelta::tail(std::string_view held) const {
    const int64_t n = utf16Length(held);
    if (n < offset) return std::nullopt;
    icu::UnicodeString piece =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // offset >= 0 (checked on reading) and n >= offset, so this doesn't overflow.
    int64_t start = n - offset;
    if (start >= piece.length()) return std::string();
    if (start > 0 && U16_IS_TRAIL(piece.charAt(static_cast<int32_t>(start))) &&
        U16_IS_LEAD(piece.charAt(static_cast<int32_t>(start - 1))))
        ++start;
    std::string out;
    piece.tempSubString(static_cast<int32_t>(start)).toUTF8String(out);
    return out;
}

TextDelta TextDelta::read(const Obj& o) {
    TextDelta d;
    d.chatId = o.required<std::string>("chatId");
    d.messageId = o.required<std::string>("messageId");
    auto offset = o.need("offset");
    d.offset = offset.as<int64_t>();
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
