#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "VeltoKit/approvals/PlainNote.h"

namespace velto::kit {
namespace {

// The note as a chain of ICU patterns, the way it was first written: the scan must give the same text.
std::optional<std::string> patternNote(const std::string& text) {
    static const std::array<std::pair<const char*, const char*>, 7> replacements{{
        {R"(\b(?=[0-9a-f]*\d)(?=[0-9a-f]*[a-f])[0-9a-f]{7,40}\b)", ""},
        {R"((?<![\w.~/\-])(?:~|\.{1,2})(?:/[\w.\-]+)*/([\w.\-]+))", "$1"},
        {R"((?<![\w.~/\-])(?:/[\w.\-]+)+/([\w.\-]+))", "$1"},
        {R"((?<![\w.~/\-])(?:[\w.\-]+/)+([\w\-]+\.[A-Za-z]\w{0,5})\b)", "$1"},
        {R"((?i)\b(branch(?:es)?\s+)(?:[\w.\-]+/)+([\w.\-]+))", "$1$2"},
        {R"((?i)\bcommitted\b)", "Saved"},
        {R"(\s{2,})", " "},
    }};
    static const auto compiled = [] {
        std::array<std::unique_ptr<icu::RegexPattern>, 7> out;
        for (std::size_t i = 0; i < out.size(); ++i) {
            UErrorCode status = U_ZERO_ERROR;
            UParseError parse;
            out[i].reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(replacements[i].first), 0, parse, status));
        }
        return out;
    }();
    icu::UnicodeString note = icu::UnicodeString::fromUTF8(text);
    for (std::size_t i = 0; i < compiled.size(); ++i) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(compiled[i]->matcher(note, status));
        icu::UnicodeString replaced = matcher->replaceAll(icu::UnicodeString::fromUTF8(replacements[i].second), status);
        EXPECT_TRUE(U_SUCCESS(status)) << replacements[i].first;
        note = replaced;
    }
    const icu::UnicodeString marks = icu::UnicodeString::fromUTF8(" ;:,.-\u00B7");
    int32_t start = 0;
    int32_t end = note.length();
    while (start < end && marks.indexOf(note.charAt(start)) >= 0) ++start;
    while (end > start && marks.indexOf(note.charAt(end - 1)) >= 0) --end;
    if (start == end) return std::nullopt;
    std::string out;
    note.tempSubStringBetween(start, end).toUTF8String(out);
    return out;
}

// Pieces that matter to a pattern: hash digits and letters, path marks, white space of every kind, the words
// looked for in other letter cases, combining and format characters, digits and letters beyond ASCII.
const std::vector<std::string> pieces = {
    "a", "f", "1", "7", "g", "A", "_", "/", ".", "..", "~", "-", " ", "\t", "\n", "\r\n", "\u00A0", "\u2028", "\u0085",
    "\u0301", "\u200B", "\u00AD", "\u200D", "\u00E9", "\u0663", "\U0001F600", "\u00B7", ";", ":", ",", "(", "x.txt",
    ".md", "a1b2c3d", "0123456789abcdef", "branch", "Branch", "BRANCHES", "es", "e\u017F", "committed", "COMMITTED",
    "comm\u0130tted", "\u212A", "src/", "\xFF", "\xE2\x82"};

TEST(PlainNoteScan, SameNoteAsThePatterns) {
    std::vector<std::string> cases = {
        "Committed 9f8e7d6c to branch feature/login in ~/code/app/src/main.swift.",
        "a1b2c3d\u0301 and a1b2c3d\u00AD and \u0301a1b2c3d and \u200Ba1b2c3d",
        "a/b/ c//d ./x ../y .../z ~/ ~/a/ /a /a/b/ a/b.cd/e a/b.c1234567 a/b.c12345\u0301 x/.a.b",
        "branches  a/b branchesx a/b branch\u00A0a/b/ bRaNcHeS\u2028x/y/z branche\u017F a/b abranch a/b",
        "uncommitted committed_ Committed\u0301 committed. -committed-",
        // Dotted segments that hold no file name, an empty segment, names before undotted segments, and
        // slashed runs behind "~" or "/" inside one stretch of path characters.
        "a/b.c/d/.e/f//g.txt a/x.y/z.q1/w/v q/r.s\u00E9/t a~b/c.txt ~a/b/c.txt /a~/b.txt x/~/y/z.md",
        // Slashed paths that an empty segment, a trailing slash or a letter beyond ASCII ends; hex runs
        // too short, long enough, and too long, after a word or not.
        "/a//b/c ~/x/ /y/z/ ./a/b//c ../\u00E9/\u00E9\u0301/f /p/q\u00B7r",
        "abcdef1 abcdef12 a1b2c3 x1234567a _1234567f deadbeefdeadbeefdeadbeefdeadbeefdeadbeef1 \u00E91234567a",
    };
    std::mt19937 random(69);
    std::uniform_int_distribution<std::size_t> length(0, 12), pick(0, pieces.size() - 1);
    for (int n = 0; n < 20000; ++n) {
        std::string t;
        for (std::size_t k = length(random); k > 0; --k) t += pieces[pick(random)];
        cases.push_back(std::move(t));
    }
    for (const auto& t : cases) ASSERT_EQ(plainNote(t), patternNote(t)) << t;
}

}  // namespace
}  // namespace velto::kit
