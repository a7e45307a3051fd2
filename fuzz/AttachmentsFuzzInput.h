#pragma once
// How a fuzz input drives the attachment words, shared by the fuzz target and the test that replays the
// inputs it found: the first byte is the position, the rest a name and a MIME type split at the first
// NUL (the name alone when there is none). Safe names hold no separator, colon, control or format
// character and no leading dot; both names fit 255 bytes and are valid UTF-8; a file name is never empty.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Platform/foundation/Utf8.h"
#include "VeltoKit/feeds/AttachmentWords.h"
#include "VeltoKit/feeds/BotFeedResults.h"

namespace velto::fuzz {

inline std::string brokenName(std::string_view what, std::string_view name, bool isSafe) {
    if (name.size() > 255) return std::string(what) + " passes 255 bytes";
    if (!platform::isValidUtf8(name)) return std::string(what) + " is no valid UTF-8";
    if (!isSafe) return {};
    if (!name.empty() && name.front() == '.') return "the safe name starts with a dot";
    for (int32_t i = 0, n = static_cast<int32_t>(name.size()); i < n;) {
        UChar32 c;
        U8_NEXT(name.data(), i, n, c);
        const auto type = u_charType(c);
        if (c == '/' || c == '\\' || c == ':' || type == U_CONTROL_CHAR || type == U_FORMAT_CHAR)
            return "the safe name holds a separator, colon, control or format character";
    }
    return {};
}

// The first broken promise, or empty.
inline std::string runAttachmentsInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    const std::int64_t position = static_cast<std::int8_t>(data[0]);
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto cut = rest.find('\0');
    const std::string_view name = rest.substr(0, cut);
    const std::string_view mime = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);

    const std::string safe = kit::BotFileNames::safe(name);
    if (auto broken = brokenName("the safe name", safe, true); !broken.empty()) return broken;
    kit::Attachment a;
    a.id = "a";
    a.mimeType = std::string(mime);
    if (!name.empty()) a.name = std::string(name);
    const std::string file = kit::fileName(a, position);
    if (file.empty()) return "the file name is empty";
    if (auto broken = brokenName("the file name", file, false); !broken.empty()) return broken;
    (void)kit::attachmentKind(mime);
    (void)kit::BotFileNames::ending(mime);
    (void)kit::detailLine(a);
    (void)kit::BotFeedResults::plain(rest);
    (void)kit::BotFeedResults::tidy(rest);
    return {};
}

}  // namespace velto::fuzz
