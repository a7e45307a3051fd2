/*
 * Decides when a picked model is stored as the empty text. A choice counts as the default by its
 * label, matched with an ICU pattern; saving and comparing then both go through valueToSave.
 */
#include "VeltoKit/bots/ModelDefault.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

#include "Platform/foundation/Utf8.h"

namespace velto::kit {

bool ModelDefault::isDefaultEntry(std::string_view label) {
    // Compiled once, on the first call; if that fails the pointer stays null and no label counts
    // as default. The matcher holds per-search state, so each call makes its own.
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexPattern> p(
            icu::RegexPattern::compile(icu::UnicodeString::fromUTF8("^default\\b"), UREGEX_CASE_INSENSITIVE, status));
        return U_SUCCESS(status) ? std::move(p) : nullptr;
    }();
    if (!pattern) return false;
    std::string_view trimmed = platform::trimBlanks(label);
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(trimmed.data(), static_cast<int32_t>(trimmed.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
    if (U_FAILURE(status)) return false;
    const bool found = matcher->find(status);
    return U_SUCCESS(status) && found;
}

std::string ModelDefault::valueToSave(const std::string& picked, const BotControl& control) {
    for (const auto& choice : control.choices) {
        // The first default-looking choice settles the result. If its value is "a" and the usual
        // value is "b", both picks store "" while "c" stays "c".
        if (!isDefaultEntry(choice.name)) continue;
        if (picked == choice.value || (control.usual && picked == *control.usual)) return "";
        return picked;
    }
    return picked;
}

bool ModelDefault::isSaved(const std::optional<std::string>& saved, const std::string& picked,
                           const BotControl& control) {
    // Both sides are normalised, so a saved "" matches a pick of the default choice's own value.
    return saved && valueToSave(*saved, control) == valueToSave(picked, control);
}

}  // namespace velto::kit
