#include "VeltoKit/foundation/UpperFirst.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/foundation/CharacterBreaks.h"

namespace velto::kit {

std::string upperFirst(std::string_view text) {
    if (text.empty()) return "";
    icu::UnicodeString all =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::BreakIterator* characters = platform::threadCharacterBreaks();
    int32_t end = all.moveIndex32(0, 1);
    if (characters) {
        characters->setText(all);
        characters->first();
        end = characters->next();
        if (end == icu::BreakIterator::DONE) end = all.length();
    }
    icu::UnicodeString head(all, 0, end);
    head.toUpper(icu::Locale::getRoot());
    std::string out;
    head.toUTF8String(out);
    icu::UnicodeString(all, end).toUTF8String(out);
    return out;
}

}  // namespace velto::kit
