#include "VeltoKit/setup/text/SetupText.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "Platform/foundation/Utf8.h"

namespace velto::kit::setup {

namespace {

// Length in bytes of the line end that starts at `i`, or 0.
std::size_t lineEndAt(std::string_view t, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(t[i]);
    if (c == '\n' || c == '\v' || c == '\f') return 1;
    if (c == '\r') return i + 1 < t.size() && t[i + 1] == '\n' ? 2 : 1;
    if (c == 0xC2 && i + 1 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x85) return 2;
    if (c == 0xE2 && i + 2 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x80) {
        unsigned char d = static_cast<unsigned char>(t[i + 2]);
        if (d == 0xA8 || d == 0xA9) return 3;
    }
    return 0;
}

}  // namespace

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = lineEndAt(text, i);
        if (end == 0) {
            ++i;
            continue;
        }
        if (i > start) out.push_back(text.substr(start, i - start));
        i += end;
        start = i;
    }
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

std::string_view trimBlanks(std::string_view text) { return platform::trimBlanks(text); }

std::string_view trimWhitespace(std::string_view text) { return platform::trimWhitespace(text); }

std::string validUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    auto length = static_cast<int32_t>(bytes.size());
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    for (int32_t i = 0; i < length;) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0)
            out += "\xEF\xBF\xBD";
        else
            out.append(bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    return out;
}

}  // namespace velto::kit::setup
