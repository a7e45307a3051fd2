/*
 * Folds ASCII case and escapes, unescapes and checks the text of deep links, byte by byte and
 * without any locale. Decoding gives back whatever was encoded, as long as that was valid UTF-8.
 * The URL check looks at form alone and decodes nothing, so it accepts "%FF", which the decoder
 * refuses.
 */
#include "VeltoKit/screens/links/LinkText.h"

#include <cstring>

#include "Platform/foundation/Utf8.h"

namespace velto::kit::links {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isAsciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string percentEncode(std::string_view text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (isAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high four bits come first: "/" is 0x2F and becomes "%2F".
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A digit past the end counts as -1, so a cut-off "%4" fails just like "%4x".
        int hi = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        int lo = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // Checked on the whole result, because one character may span several escapes, as in "%C3%A9".
    if (!platform::isValidUtf8(out)) return std::nullopt;
    return out;
}

bool isUrlText(std::string_view text) {
    static const char allowed[] = "-._~:/?#[]@!$&'()*+,;=";
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0) return false;
            i += 2;
        } else if (!isAsciiAlnum(c) && (c == 0 || !std::strchr(allowed, c))) {
            // The separate test for zero is needed because strchr also finds the terminator of the
            // allowed list.
            return false;
        }
    }
    return !text.empty();
}

}  // namespace velto::kit::links
