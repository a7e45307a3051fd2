/*
 * Upper-cases the first character of a text, taking a byte-only path for ASCII and ICU's character
 * breaks for the rest.
 */
#include "VeltoKit/foundation/UpperFirst.h"

#include <algorithm>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/foundation/CharacterBreaks.h"

namespace velto::kit {

std::string upperFirst(std::string_view text) {
    if (text.empty()) return "";
    // In ASCII the first character is the first byte (a CR before an LF has no upper case anyway).
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string out(text);
        if (out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
        return out;
    }
    icu::UnicodeString all =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::BreakIterator* characters = platform::threadCharacterBreaks();
    // Without a break iterator the first code point stands in for the character; moveIndex32 keeps
    // a surrogate pair together.
    int32_t end = all.moveIndex32(0, 1);
    if (characters) {
        characters->setText(all);
        characters->first();
        end = characters->next();
        if (end == icu::BreakIterator::DONE) end = all.length();
    }
    icu::UnicodeString head(all, 0, end);
    // The root locale keeps the result the same in every language setting. The head may grow ("ß"
    // becomes "SS"), so it is converted apart from the rest.
    head.toUpper(icu::Locale::getRoot());
    std::string out;
    head.toUTF8String(out);
    icu::UnicodeString(all, end).toUTF8String(out);
    return out;
}

}  // namespace velto::kit
