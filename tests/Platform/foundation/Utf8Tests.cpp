#include "Platform/foundation/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace velto::platform {
namespace {

std::vector<std::string> graphemesOf(std::string_view text) {
    std::vector<std::string> out;
    eachGrapheme(text, [&](std::size_t start, std::size_t end) {
        out.emplace_back(text.substr(start, end - start));
        return true;
    });
    return out;
}

// A cut never falls inside a character: it steps back to the last edge at or before the limit, and a text
// that fits is kept whole.
TEST(CharacterEdge, ACutStepsBackOverContinuationBytesOnly) {
    struct Case {
        std::string text;
        std::size_t most, kept;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"abc", 5, 3},
        {"abc", 3, 3},
        {"abc", 2, 2},
        {"abc", 0, 0},
        {"a\u00e9b", 2, 1},           // inside the two bytes of é
        {"a\u00e9b", 3, 3},           // just after it
        {"\u20ac\u20ac", 4, 3},       // one byte into the second euro sign
        {"\u20ac\u20ac", 5, 3},
        {"\U0001F600x", 3, 0},         // no whole character fits
        {"\U0001F600x", 4, 4},
        {"ab\x80\x80\x80", 4, 1},    // stray continuation bytes go with the byte they follow
        {"\xff\xfe", 1, 1},           // bytes that begin nothing are edges
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cutAtCharacterEdge(c.text, c.most), c.kept) << c.text << " at " << c.most;
        if (c.kept < c.text.size()) EXPECT_NE(static_cast<unsigned char>(c.text[c.kept]) & 0xC0, 0x80) << c.text;
    }
    static_assert(cutAtCharacterEdge("\u00e9", 1) == 0);
}

// The one reading of a code point agrees with the check and with the repair: a text reads with no
// missing point exactly when it is valid, and it misses one for each U+FFFD the repair puts in.
TEST(CodePoints, ReadAsTheCheckAndTheRepairCountThem) {
    const std::string texts[] = {"",
                                 "plain",
                                 "\u00e9\u20ac\U0001F600\U0010FFFF",
                                 "\xC0\x80",
                                 "\xE0\x80\xAF",
                                 "\xF0\x80\x80\xAF",
                                 "\xED\xA0\x80",
                                 "\xF4\x90\x80\x80",
                                 "\xF5\x80",
                                 "a\x80" "b",
                                 "\xE2\x82z",
                                 "\xF0\x9F\x98",
                                 "\xE1\x80\xE2\xF0\x91\x92\xF1\xBF" "A"};
    for (const std::string& text : texts) {
        std::size_t missing = 0;
        std::string read;
        for (std::size_t at = 0; at < text.size();) {
            const CodePoint c = readCodePoint(text, at);
            ASSERT_GT(c.next, at) << text;
            if (c.point) read += codePointUtf8(*c.point);
            else ++missing;
            at = c.next;
        }
        EXPECT_EQ(missing == 0, isValidUtf8(text)) << text;
        if (missing == 0) EXPECT_EQ(read, text);
        std::size_t replaced = 0;
        for (std::size_t at = utf8WithReplacement(text).find("\uFFFD"); at != std::string::npos;
             at = utf8WithReplacement(text).find("\uFFFD", at + 1))
            ++replaced;
        EXPECT_EQ(missing, replaced) << text;
    }
    EXPECT_EQ(codePointUtf8(0xD800), "");
    EXPECT_EQ(codePointUtf8(0x110000), "");
    EXPECT_EQ(codePointUtf8(0x10FFFF), "\xF4\x8F\xBF\xBF");
}

TEST(Graphemes, CountsCutsAndWalksCharactersAsTheyAreSeen) {
    struct Case {
        std::string text;
        std::vector<std::string> characters;
    };
    const Case cases[] = {
        {"", {}},
        {"ab", {"a", "b"}},
        {"a\r\nb", {"a", "\r\n", "b"}},
        {"\n\r", {"\n", "\r"}},
        {"\r\r\n", {"\r", "\r\n"}},
        {"e\u0301x", {"e\u0301", "x"}},                      // a letter and its accent are one
        {"\U0001F44D\U0001F3FD!", {"\U0001F44D\U0001F3FD", "!"}},  // a thumb with its skin tone
        {"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", {"\U0001F1EB\U0001F1F7", "\U0001F1E9\U0001F1EA"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(graphemesOf(c.text), c.characters) << c.text;
        EXPECT_EQ(graphemeCount(c.text), c.characters.size()) << c.text;
        std::string prefix;
        for (std::size_t n = 0; n <= c.characters.size() + 1; ++n) {
            EXPECT_EQ(graphemePrefix(c.text, n), prefix) << c.text << " " << n;
            if (n < c.characters.size()) prefix += c.characters[n];
        }
    }
}

// Plain ASCII is walked without the break rules; with one accented letter after it the same text goes
// through them, and must come out the same.
TEST(Graphemes, PlainTextAgreesWithTheBreakRules) {
    const std::string texts[] = {"", "a", "\r", "\n", "\r\n", "\n\r", "\r\r\n\n", "a\rb\nc\r\nd", "\t\x01\x7f z",
                                 "## Planted\r\n"};
    for (const auto& t : texts) {
        EXPECT_EQ(graphemeCount(t) + 1, graphemeCount(t + "\u00e9")) << t;
        auto all = graphemesOf(t + "\u00e9");
        all.pop_back();
        EXPECT_EQ(graphemesOf(t), all) << t;
        for (std::size_t n = 0; n <= graphemeCount(t); ++n)
            EXPECT_EQ(graphemePrefix(t, n), graphemePrefix(t + "\u00e9", n)) << t;
    }
}

TEST(Graphemes, StopsWhenAsked) {
    std::vector<std::size_t> starts;
    eachGrapheme("ab\u00e9cd", [&](std::size_t start, std::size_t) {
        starts.push_back(start);
        return starts.size() < 3;
    });
    EXPECT_EQ(starts, (std::vector<std::size_t>{0, 1, 2}));
}

// A character past the longest is cut into whole code points of at most that many bytes; shorter ones,
// however many code points they join, stay whole.
TEST(Graphemes, ACharacterPastTheLongestIsCutAtCodePoints) {
    std::string marks = "e";
    for (int i = 0; i < 100; ++i) marks += "\xcc\x81";
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";  // 25 bytes
    const std::string text = "a" + family + marks + "\xe6\x97\xa5\xe6\x97\xa5";
    std::vector<std::string> pieces;
    eachGrapheme(text, 32, [&](std::size_t start, std::size_t end) {
        pieces.emplace_back(text.substr(start, end - start));
        return true;
    });
    std::string joined;
    for (const auto& p : pieces) {
        joined += p;
        EXPECT_LE(p.size(), 32u);
        EXPECT_TRUE(isValidUtf8(p)) << p;
    }
    EXPECT_EQ(joined, text);
    ASSERT_GE(pieces.size(), 9u);
    EXPECT_EQ(pieces[0], "a");
    EXPECT_EQ(pieces[1], family);
    EXPECT_EQ(pieces[2].size(), 31u) << "the letter and fifteen marks";
    EXPECT_EQ(pieces.size(), 2u + 7u + 2u);  // 201 bytes of marks in pieces of 31, 32, ... and two letters
    std::size_t calls = 0;
    eachGrapheme(marks, 8, [&](std::size_t, std::size_t) { return ++calls < 3; });
    EXPECT_EQ(calls, 3u);
}

}  // namespace
}  // namespace velto::platform

namespace velto::platform {
namespace {

std::vector<std::string> piecesOf(const std::vector<std::string_view>& pieces) {
    return std::vector<std::string>(pieces.begin(), pieces.end());
}

TEST(WhiteSpace, SplitsAtTheUnicodeSetAndDropsEmptyPieces) {
    const struct {
        std::string text;
        std::vector<std::string> words;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}, {}},
        {" \t\n", {}, {" \t"}},
        {"a b", {"a", "b"}, {"a b"}},
        {"\u00a0a\u2003b\u3000c\u202f", {"a", "b", "c"}, {"\u00a0a\u2003b\u3000c\u202f"}},
        {"one\r\ntwo\u2028three\u0085four\u2029", {"one", "two", "three", "four"}, {"one", "two", "three", "four"}},
        {"\r\nx \ry", {"x", "y"}, {"x ", "y"}},
        {"caf\xc3 \xff", {"caf\xc3", "\xff"}, {"caf\xc3 \xff"}},  // invalid bytes stay in their piece
        {"a\u200bb", {"a\u200bb"}, {"a\u200bb"}},                 // a zero-width space is no white space
        // Every ASCII cut, a control byte that cuts nothing, and a lone 0x85 byte that isn't U+0085.
        {"a\vb\fc\x1f\x1c" "d", {"a", "b", "c\x1f\x1c" "d"}, {"a", "b", "c\x1f\x1c" "d"}},
        {"x\x85y \xe2\x80", {"x\x85y", "\xe2\x80"}, {"x\x85y \xe2\x80"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(piecesOf(splitAtWhitespace(c.text)), c.words) << c.text;
        EXPECT_EQ(piecesOf(splitAtLineBreaks(c.text)), c.lines) << c.text;
    }
    EXPECT_EQ(piecesOf(splitAtLineBreaks("\n\nfirst\r\nsecond", 1)), std::vector<std::string>{"first"});
    EXPECT_EQ(piecesOf(splitAtWhitespace("  a\u3000b c", 2)), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(trimWhitespace("\u3000\u2028 a b\u00a0\n"), "a b");
    EXPECT_EQ(trimBlanks("\u3000\t a\n \u00a0"), "a\n");
    EXPECT_TRUE(isBlank(U'\u00a0'));
    EXPECT_FALSE(isBlank(U'\n'));
    EXPECT_TRUE(isWhitespace(U'\u2028'));
}

// The set is exactly the marks, embeddings, overrides and isolates: its neighbours (the joiners, the
// line and paragraph separators, the Arabic semicolon) are none.
TEST(DirectionControls, AreTheMarksEmbeddingsOverridesAndIsolatesOnly) {
    for (char32_t c : std::u32string(U"\u061C\u200E\u200F\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069"))
        EXPECT_TRUE(isDirectionControl(c)) << static_cast<unsigned>(c);
    for (char32_t c : std::u32string(U"a\u061B\u061D\u05D0\u200C\u200D\u2028\u2029\u202F\u2065\u206A\uFEFF"))
        EXPECT_FALSE(isDirectionControl(c)) << static_cast<unsigned>(c);
}

TEST(WhiteSpace, LinesKeepTheEmptyOnesAndTakeCarriageReturnAndLineFeedAsOne) {
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {""}},
        {"one", {"one"}},
        {"a\n\nb\n", {"a", "", "b", ""}},
        {"a\r\nb\rc\r", {"a", "b", "c", ""}},
        {"\r\r\n\n", {"", "", "", ""}},
        {"a\u2028b\u2029c\u0085d\ve\ff", {"a", "b", "c", "d", "e", "f"}},
        // Bytes that aren't a line break's, whole or not, stay in their line.
        {"x\x85y\xe2\x80\n\u2027", {"x\x85y\xe2\x80", "\u2027"}},
    };
    for (const auto& c : cases) EXPECT_EQ(piecesOf(lines(c.text)), c.lines) << c.text;
}

}  // namespace
}  // namespace velto::platform
