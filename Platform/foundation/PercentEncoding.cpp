/*
 * Writes bytes as "%XX" text and reads them back in a single pass each way, with both decoding
 * forms sharing one loop that differs only in how it treats a malformed "%".
 */
#include "Platform/foundation/PercentEncoding.h"

#include "Platform/foundation/Hex.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"

namespace velto::platform {

std::string percentEncoded(std::string_view bytes, std::string_view keptPunctuation) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // A zero byte is encoded even if the kept set holds one.
        if (isAsciiLetterOrDigit(c) || (c != 0 && keptPunctuation.find(ch) != std::string_view::npos)) {
            out += ch;
        } else {
            out += '%';
            appendHex(out, c, HexCase::upper);
        }
    }
    return out;
}

namespace {

// Reads every "%XX" back; with `strict`, none at a "%" without two hex digits, else that "%" stays.
std::optional<std::string> decoded(std::string_view text, bool strict) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each digit is looked up only if the text reaches that far, and a failed first digit
        // fails the second, so testing `lo` alone covers both.
        const int hi = text[i] == '%' && i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        const int lo = hi >= 0 && i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (lo >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            // Skipping both digits keeps decoded output from being read again: "%2541" gives
            // "%41", not "A".
            i += 2;
        } else if (text[i] == '%' && strict) {
            return std::nullopt;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> percentDecodeStrict(std::string_view text) { return decoded(text, true); }

std::optional<std::string> percentDecodeStrictUtf8(std::string_view text) {
    auto out = decoded(text, true);
    // The check runs on the decoded bytes, since "%FF" is plain ASCII until it is decoded.
    if (!out || !isValidUtf8(*out)) return std::nullopt;
    return out;
}

// Without strict, decoded has no path that returns none, so the result can be dereferenced
// directly.
std::string percentDecodeLenient(std::string_view text) { return *decoded(text, false); }

}  // namespace velto::platform
