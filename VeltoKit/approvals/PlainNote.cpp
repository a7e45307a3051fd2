#include "VeltoKit/approvals/PlainNote.h"

#include <array>
#include <memory>

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace velto::kit {

namespace {

struct Replacement {
    const char* pattern;
    const char* with;
};

// In this order: hashes go first so that a path made of one keeps nothing of it.
constexpr std::array<Replacement, 7> replacements{{
    {R"(\b(?=[0-9a-f]*\d)(?=[0-9a-f]*[a-f])[0-9a-f]{7,40}\b)", ""},
    {R"((?<![\w.~/\-])(?:~|\.{1,2})(?:/[\w.\-]+)*/([\w.\-]+))", "$1"},
    {R"((?<![\w.~/\-])(?:/[\w.\-]+)+/([\w.\-]+))", "$1"},
    {R"((?<![\w.~/\-])(?:[\w.\-]+/)+([\w\-]+\.[A-Za-z]\w{0,5})\b)", "$1"},
    {R"((?i)\b(branch(?:es)?\s+)(?:[\w.\-]+/)+([\w.\-]+))", "$1$2"},
    {R"((?i)\bcommitted\b)", "Saved"},
    {R"(\s{2,})", " "},
}};

// Compiled once; a compiled pattern is shared by threads, each replacement makes its own matcher.
const std::array<std::unique_ptr<icu::RegexPattern>, 7>& patterns() {
    static const auto compiled = [] {
        std::array<std::unique_ptr<icu::RegexPattern>, 7> out;
        for (std::size_t i = 0; i < replacements.size(); ++i) {
            UErrorCode status = U_ZERO_ERROR;
            UParseError parse;
            out[i].reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(replacements[i].pattern), 0, parse,
                                                    status));
            if (U_FAILURE(status)) out[i].reset();
        }
        return out;
    }();
    return compiled;
}

constexpr std::u16string_view endMarks = u" ;:,.-\u00B7";

bool isEndMark(char16_t c) { return endMarks.find(c) != std::u16string_view::npos; }

}  // namespace

std::optional<std::string> plainNote(std::string_view text) {
    icu::UnicodeString note = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const auto& compiled = patterns();
    for (std::size_t i = 0; i < replacements.size(); ++i) {
        if (!compiled[i]) continue;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(compiled[i]->matcher(note, status));
        if (U_FAILURE(status)) continue;
        // Long texts may need a deep backtracking stack; a step that still fails leaves the text as it was.
        matcher->setStackLimit(0, status);
        icu::UnicodeString replaced = matcher->replaceAll(icu::UnicodeString::fromUTF8(replacements[i].with), status);
        if (U_SUCCESS(status)) note = std::move(replaced);
    }
    int32_t start = 0;
    int32_t end = note.length();
    while (start < end && isEndMark(note.charAt(start))) ++start;
    while (end > start && isEndMark(note.charAt(end - 1))) --end;
    if (start == end) return std::nullopt;
    std::string out;
    note.tempSubStringBetween(start, end).toUTF8String(out);
    return out;
}

}  // namespace velto::kit
