/*
 * Decides how a provider is marked: by a picture name, a brand colour or a monogram. The known ids
 * and the colours are handed out as references to one shared, changeable list and map, so a
 * caller's change is seen by later callers. The monogram is worked out with ICU, so that it holds
 * a whole character even when that takes several code points.
 */
#include "VeltoKit/providers/ProviderLogoRules.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace velto::kit {

std::vector<std::string>& ProviderLogoRules::known() {
    static std::vector<std::string> ids{"claude", "codex", "hermes"};
    return ids;
}

std::map<std::string, std::uint32_t>& ProviderLogoRules::brandColor() {
    static std::map<std::string, std::uint32_t> colours{{"claude", 0xD97757}};
    return colours;
}

std::optional<std::string> ProviderLogoRules::asset(std::string_view id) {
    for (std::string_view known : {"claude", "codex", "hermes"})
        if (id == known) return "provider-" + std::string(id);
    return std::nullopt;
}

namespace {

icu::UnicodeString trimmedText(std::string_view text) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    int32_t start = 0, end = s.length();
    while (start < end && u_isUWhiteSpace(s.char32At(start))) start = s.moveIndex32(start, 1);
    while (end > start) {
        // Steps by code point, so a character stored as a surrogate pair is never cut in half.
        int32_t before = s.moveIndex32(end, -1);
        if (!u_isUWhiteSpace(s.char32At(before))) break;
        end = before;
    }
    return icu::UnicodeString(s, start, end - start);
}

}  // namespace

std::string ProviderLogoRules::monogram(const std::optional<std::string>& name, std::string_view id) {
    icu::UnicodeString chosen = name ? trimmedText(*name) : icu::UnicodeString();
    if (chosen.isEmpty()) chosen = trimmedText(id);
    if (chosen.isEmpty()) return "\u2022";
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> chars(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // The first code point, used if ICU can't give a break iterator.
    int32_t end = chosen.moveIndex32(0, 1);
    if (U_SUCCESS(status)) {
        chars->setText(chosen);
        chars->first();
        // The end of the first whole character: "e" followed by a combining accent gives 2, where
        // the fallback would give 1 and lose the accent.
        end = chars->next();
    }
    icu::UnicodeString first = chosen.tempSubString(0, end);
    first.toUpper(icu::Locale::getRoot());
    std::string out;
    first.toUTF8String(out);
    return out;
}

}  // namespace velto::kit
