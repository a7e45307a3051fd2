/*
 * Reads join codes and hub addresses as people type or paste them. Both code functions cut the
 * text into upper-cased symbols first; tidy then refuses the whole text over one wrong letter or
 * digit, while shown drops whatever can't be in a code. An address without a scheme gets a guessed
 * one before it is parsed, and the result is cut to its origin where AddressChoice gives one.
 */
#include "VeltoKit/discovery/JoinCode.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <vector>

#include "Platform/foundation/Numbers.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/hub/AddressChoice.h"

namespace velto::kit {
namespace {

// Decides which symbols tidy counts. Letters and numbers of every script count, so a stray one
// spoils the code; spaces, dashes and other punctuation don't, so they pass as separators.
bool isLetterOrNumber(UChar32 c) {
    switch (u_charType(c)) {
        case U_UPPERCASE_LETTER: case U_LOWERCASE_LETTER: case U_TITLECASE_LETTER: case U_MODIFIER_LETTER:
        case U_OTHER_LETTER: case U_DECIMAL_DIGIT_NUMBER: case U_LETTER_NUMBER: case U_OTHER_NUMBER:
            return true;
        default:
            return false;
    }
}

// The text upper-cased in full and cut into user-perceived characters, each with its first code point:
// an accented letter stays one character, so it can't pass as its base letter.
struct Symbol {
    std::string text;
    UChar32 first;
};

// Casing comes before cutting because it can change the length: "ß" becomes "SS", two symbols. The
// root locale keeps "i" becoming a plain "I" whatever the device's language. If ICU can't make the
// iterator the result is empty, which tidy turns into none.
std::vector<Symbol> upperSymbols(std::string_view text) {
    auto upper = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    upper.toUpper(icu::Locale::getRoot());
    std::vector<Symbol> out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) return out;
    it->setText(upper);
    for (int32_t start = it->first(), end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        std::string piece;
        upper.tempSubStringBetween(start, end).toUTF8String(piece);
        out.push_back({std::move(piece), upper.char32At(start)});
    }
    return out;
}

// One byte of UTF-8 means plain ASCII, so "É", with two bytes or more, fails before the lookup.
bool isCodeLetter(const std::string& symbol) {
    return symbol.size() == 1 && JoinCode::letters.find(symbol[0]) != std::string_view::npos;
}

// The pieces are views into `text` and must not outlive it. Empty ones are dropped: "a//b" gives
// "a" and "b".
std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool isByteNumber(std::string_view text) {
    const auto value = platform::readInteger(text, platform::IntegerSign::none);
    return value && *value <= 255;
}

}  // namespace

// "abcd efgh" gives "ABCD-EFGH". "abcd-efg0" gives none: the 0 counts as the eighth symbol but is
// not in `letters`.
std::optional<std::string> JoinCode::tidy(std::string_view text) {
    std::vector<std::string> kept;
    for (auto& symbol : upperSymbols(text)) {
        if (!isLetterOrNumber(symbol.first)) continue;
        // A ninth counted symbol ends the reading, so a longer text is refused, not cut to eight.
        if (kept.size() == length) return std::nullopt;
        kept.push_back(std::move(symbol.text));
    }
    if (kept.size() != length || !std::all_of(kept.begin(), kept.end(), isCodeLetter)) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        if (i == 4) out += '-';
        out += kept[i];
    }
    return out;
}

// Unlike tidy, this skips a wrong symbol and goes on: "ab0cde" shows as "ABCD-E".
std::string JoinCode::shown(std::string_view text) {
    std::string kept;
    for (const auto& symbol : upperSymbols(text)) {
        if (!isCodeLetter(symbol.text)) continue;
        kept += symbol.text;
        if (kept.size() == length) break;
    }
    if (kept.size() >= 5) kept.insert(4, "-");
    return kept;
}

std::string_view JoinCode::guessedScheme(std::string_view host) {
    const std::string h = platform::asciiLowercased(platform::trimAscii(host, "[]"));
    if (h.ends_with(".local") || h == "localhost") return "http";
    if (h.find('.') == std::string::npos || h.find(':') != std::string::npos) return "http";
    auto parts = nonEmptyPieces(h, '.');
    if (parts.size() == 4 && std::all_of(parts.begin(), parts.end(), isByteNumber)) return "http";
    return "https";
}

std::optional<platform::Url> JoinCode::address(std::string_view typed) {
    std::string_view trimmed = platform::trimWhitespace(typed);
    if (trimmed.empty()) return std::nullopt;
    std::string text(trimmed);
    if (text.find("://") == std::string::npos) {
        auto slashPieces = nonEmptyPieces(trimmed, '/');
        std::string_view hostPart = slashPieces.empty() ? trimmed : slashPieces.front();
        // A bracketed IPv6 host holds colons of its own, so it is not cut at the port's colon. For
        // others, "hub.local:8080/x" is judged by "hub.local" alone; the port and path stay in
        // `text`.
        if (!hostPart.starts_with('[')) {
            auto colonPieces = nonEmptyPieces(hostPart, ':');
            hostPart = colonPieces.empty() ? std::string_view() : colonPieces.front();
        }
        text = std::string(guessedScheme(hostPart)) + "://" + text;
    }
    auto url = platform::Url::parse(text);
    if (!url || (url->scheme() != "http" && url->scheme() != "https") || url->host().empty()) return std::nullopt;
    if (auto origin = AddressChoice::origin(*url)) return origin;
    return url;
}

}  // namespace velto::kit
