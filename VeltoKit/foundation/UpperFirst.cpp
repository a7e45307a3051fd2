#include "VeltoKit/foundation/UpperFirst.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

namespace velto::kit {

namespace {

// One per thread, made once: a name of many words asks for one at each word.
icu::BreakIterator* characterBreaks() {
    thread_local const std::unique_ptr<icu::BreakIterator> breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it.reset();
        return it;
    }();
    return breaks.get();
}

}  // namespace

std::string upperFirst(std::string_view text) {
    if (text.empty()) return "";
    icu::UnicodeString all =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::BreakIterator* characters = characterBreaks();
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
