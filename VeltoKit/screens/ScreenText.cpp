/*
 * Makes texts fit for a snapshot. clean does the work in a fixed order: line breaks, UTF-8 repair,
 * trimming, money, length. rows and errors run it over whole lists with their own limits. The
 * money and length steps use ICU and convert to UTF-16 only when a text has a "$" or more bytes
 * than the limit.
 */
#include "VeltoKit/screens/ScreenText.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Utf8.h"

namespace velto::kit::ScreenText {
namespace {

// The sign, the digits and the decimals go, the "$" stays: "-$1,234.50 left" becomes "$… left".
// The pattern is compiled once per thread, on first use.
std::string maskMoney(const std::string& text) {
    static thread_local std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parse;
        return std::unique_ptr<icu::RegexPattern>(
            icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(R"([-+]?\$\s?[\d,]+(\.\d+)?)"), parse, status));
    }();
    if (text.find('$') == std::string::npos || !pattern) return text;
    UErrorCode status = U_ZERO_ERROR;
    // Needs a name of its own, as the matcher refers to this string instead of copying it.
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(s, status));
    if (U_FAILURE(status)) return text;
    // "$" starts a group reference in an ICU replacement, hence the backslash.
    icu::UnicodeString replaced = m->replaceAll(icu::UnicodeString::fromUTF8("\\$\u2026"), status);
    if (U_FAILURE(status)) return text;
    std::string out;
    replaced.toUTF8String(out);
    return out;
}

// The first `limit` - 1 characters and "…" when the text is longer than `limit` characters.
std::string cut(const std::string& text, int limit) {
    if (static_cast<int>(text.size()) <= limit) return text;  // never more characters than bytes
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return text;
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
    it->setText(s);
    int count = 0, keepEnd = 0;
    for (int32_t at = it->next(); at != icu::BreakIterator::DONE; at = it->next()) {
        ++count;
        // One character is left for the "…": with a limit of 5, "abcdefg" keeps 4 and becomes
        // "abcd…". Breaks fall between whole visible characters, so an accent or a joined emoji
        // isn't split.
        if (count == limit - 1) keepEnd = at;
    }
    if (count <= limit) return text;
    std::string out;
    s.tempSubString(0, keepEnd).toUTF8String(out);
    return out + "\u2026";
}

std::vector<std::string> cleanAll(const std::vector<std::string>& texts, int limit) {
    std::vector<std::string> out;
    for (const auto& t : texts) {
        std::string c = clean(t, limit);
        // Checked after cleaning, so a text of blanks or line breaks is dropped as well.
        if (!c.empty()) out.push_back(std::move(c));
    }
    return out;
}

}  // namespace

std::string clean(std::string_view text, int limit) {
    std::string oneLine(text);
    for (char& c : oneLine)
        if (c == '\n') c = ' ';
    const std::string valid = platform::utf8WithReplacement(oneLine);
    std::string trimmed(platform::trimBlanks(valid));
    // Masking comes before the cut, so the limit applies to the text as it will be shown.
    return cut(maskMoney(trimmed), limit);
}

std::vector<std::string> rows(const std::vector<std::string>& texts) { return cleanAll(texts, rowLimit); }
std::vector<std::string> errors(const std::vector<std::string>& texts) { return cleanAll(texts, errorLimit); }

}  // namespace velto::kit::ScreenText
