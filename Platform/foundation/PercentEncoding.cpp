#include "Platform/foundation/PercentEncoding.h"

#include "Platform/foundation/Hex.h"
#include "Platform/foundation/Text.h"

namespace velto::platform {

std::string percentEncoded(std::string_view bytes, std::string_view keptPunctuation) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (isAsciiLetterOrDigit(c) || (c != 0 && keptPunctuation.find(ch) != std::string_view::npos)) {
            out += ch;
        } else {
            out += '%';
            appendHex(out, c, HexCase::upper);
        }
    }
    return out;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const int hi = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

}  // namespace velto::platform
