#pragma once
// One character break iterator (root locale) per thread, made once: making one reads its rules anew,
// which costs more than walking a short text. Null when it can't be made. A caller sets its text and
// walks it to the end before calling anything that may use it too.

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>

namespace velto::platform {

inline icu::BreakIterator* threadCharacterBreaks() {
    thread_local const std::unique_ptr<icu::BreakIterator> breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it.reset();
        return it;
    }();
    return breaks.get();
}

}  // namespace velto::platform
