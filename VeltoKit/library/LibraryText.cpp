/*
 * Prepares and compares text for searches, and splits or classifies it by Unicode rules. Searching
 * takes two steps: searchText cleans the query once, then matches tests each field against it. The
 * word and case functions go through ICU strings and step by whole code points, so characters
 * outside the basic plane aren't cut in half.
 */
#include "VeltoKit/library/LibraryText.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"

namespace velto::kit::library {
namespace {

icu::UnicodeString wide(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

}  // namespace

std::string searchText(std::string_view query) { return platform::lowercased(platform::trimBlanks(query)); }

// Lowers only the field, so the search must already be lowered: "FOO" would not be found in "Foo".
bool matches(std::string_view field, std::string_view search) {
    return search.empty() || platform::lowercased(field).find(search) != std::string::npos;
}

std::vector<std::string> whiteSpaceWords(std::string_view text) {
    const icu::UnicodeString w = wide(text);
    std::vector<std::string> out;
    icu::UnicodeString word;
    auto flush = [&] {
        if (word.isEmpty()) return;
        std::string piece;
        word.toUTF8String(piece);
        out.push_back(std::move(piece));
        word.remove();
    };
    for (int32_t i = 0; i < w.length(); i = w.moveIndex32(i, 1)) {
        const UChar32 c = w.char32At(i);
        if (u_isUWhiteSpace(c))
            flush();
        else
            word.append(c);
    }
    // The last word has no white space after it to trigger a flush. Empty words are dropped inside
    // flush, so " a  b " gives "a" and "b".
    flush();
    return out;
}

namespace {

bool hasCase(const icu::UnicodeString& w) {
    for (int32_t i = 0; i < w.length(); i = w.moveIndex32(i, 1))
        if (u_hasBinaryProperty(w.char32At(i), UCHAR_CASED)) return true;
    return false;
}

}  // namespace

bool isAllLower(std::string_view text) {
    icu::UnicodeString w = wide(text);
    // Without this check "123" would pass, as lowering leaves it unchanged; "abc1" passes
    // properly.
    if (!hasCase(w)) return false;
    icu::UnicodeString l = w;
    l.toLower(icu::Locale::getRoot());
    return w == l;
}

bool isAllUpper(std::string_view text) {
    icu::UnicodeString w = wide(text);
    if (!hasCase(w)) return false;
    icu::UnicodeString u = w;
    u.toUpper(icu::Locale::getRoot());
    return w == u;
}

}  // namespace velto::kit::library
