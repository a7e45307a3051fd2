/*
 * Changes letter case, trims and splits text. Case changes go byte by byte when the text is pure
 * ASCII and through ICU's UTF-16 strings otherwise. Trimming and splitting return views into the
 * caller's text, whose bytes must outlive them.
 */
#include "Platform/foundation/Text.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace velto::platform {

namespace {

bool caseIsAscii(std::string_view text) {
    // The cast matters where char is signed: byte 0xC3 would be negative there and pass as ASCII.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

icu::UnicodeString caseUnits(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

}  // namespace

// In ASCII the root's full mapping is the ASCII one, and most texts are ASCII.
std::string lowercased(std::string_view text) {
    if (caseIsAscii(text)) return asciiLowercased(text);
    std::string out;
    caseUnits(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

std::string uppercased(std::string_view text) {
    if (caseIsAscii(text)) {
        std::string out(text);
        std::transform(out.begin(), out.end(), out.begin(), asciiUpper);
        return out;
    }
    std::string out;
    // Full mapping can change the length, as "ß" becomes "SS", so the result goes to a new string.
    caseUnits(text).toUpper(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), asciiLower);
    return out;
}

std::string_view trimAscii(std::string_view text, std::string_view set) { return trimAsciiEnd(trimAsciiStart(text, set), set); }

std::string_view trimAsciiStart(std::string_view text, std::string_view set) {
    const auto first = text.find_first_not_of(set);
    // When the text holds nothing but bytes of the set, npos becomes the size and gives an empty
    // view; substr would throw on npos itself.
    return text.substr(first == std::string_view::npos ? text.size() : first);
}

std::string_view trimAsciiEnd(std::string_view text, std::string_view set) {
    const auto last = text.find_last_not_of(set);
    // An index becomes a length: for "ab" and two spaces, last is 1 and 2 bytes are kept.
    return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

std::string_view trimSpacesAndTabs(std::string_view text) { return trimAscii(text, spacesAndTabs); }

std::vector<std::string_view> splitAtAscii(std::string_view text, std::string_view set) {
    std::vector<std::string_view> out;
    for (std::size_t at = text.find_first_not_of(set); at != std::string_view::npos; at = text.find_first_not_of(set, at)) {
        // The last piece may have no separator after it, so npos is cut to the size. "a  b\tc" at
        // spaces and tabs gives the ranges 0 to 1, 3 to 4 and 5 to 6.
        const std::size_t end = std::min(text.find_first_of(set, at), text.size());
        out.push_back(text.substr(at, end - at));
        at = end;
    }
    return out;
}

}  // namespace velto::platform
