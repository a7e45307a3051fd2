/*
 * Pins down the byte and text helpers with tables of inputs and expected results: letter case,
 * trimming, splitting, UTF-8 repair, integers, byte sets, hex and percent encoding. Where a helper
 * has variants, a row often holds one column for each, so that the same input shows where they
 * part. Invalid UTF-8 turns up in many tables, because some helpers work on bytes and leave it as
 * it is while others replace or refuse it.
 */
#include "Platform/foundation/ByteSet.h"
#include "Platform/foundation/Hex.h"
#include "Platform/foundation/NextByte.h"
#include "Platform/foundation/Numbers.h"
#include "Platform/foundation/PercentEncoding.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velto::platform {
namespace {

TEST(LetterCase, RootLocaleFullMappingAndAsciiOnly) {
    struct Case {
        std::string text, lower, upper, asciiLower;
    };
    // The literals break after \xff because a following B or b would be read as one more hex digit
    // of the escape.
    const Case cases[] = {
        {"", "", "", ""},
        {"Hello, World 42!", "hello, world 42!", "HELLO, WORLD 42!", "hello, world 42!"},
        {"ÉTÉ À Paris", "été à paris", "ÉTÉ À PARIS", "ÉtÉ À paris"},
        {"İstanbul", "i\u0307stanbul", "İSTANBUL", "İstanbul"},  // no Turkish rule in the root
        {"Straße", "straße", "STRASSE", "straße"},                // the full mapping, one letter to two
        {"ΣΑΣ", "σας", "ΣΑΣ", "ΣΑΣ"},                             // a final sigma
        {"A\xff" "B", "a\uFFFD" "b", "A\uFFFD" "B", "a\xff" "b"},     // invalid bytes: U+FFFD, ASCII leaves them
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lowercased(c.text), c.lower) << c.text;
        EXPECT_EQ(uppercased(c.text), c.upper) << c.text;
        // Only A to Z change here: "ÉTÉ À Paris" loses the capitals T and P and keeps its accented
        // ones.
        EXPECT_EQ(asciiLowercased(c.text), c.asciiLower) << c.text;
    }
    EXPECT_TRUE(equalsIgnoringAsciiCase("Content-LENGTH", "content-length"));
    // The two letters differ in their bytes, and no ASCII rule joins them.
    EXPECT_FALSE(equalsIgnoringAsciiCase("É", "é"));
    EXPECT_FALSE(equalsIgnoringAsciiCase("ab", "abc"));
    EXPECT_TRUE(startsWithIgnoringAsciiCase("HTTPS://x", "https://"));
    // A text shorter than the prefix can't start with it, even if all it has matches.
    EXPECT_FALSE(startsWithIgnoringAsciiCase("http", "https"));
}

TEST(Trims, EachNamedSetTrimsItsOwnCharactersOnly) {
    struct Case {
        // The sets differ by column: `xml` adds line feed and carriage return to space and tab,
        // and `ascii` adds \v and \f to those. `blanks` takes wide and no-break spaces but no line
        // ends, while `unicode` takes both.
        std::string text, spacesTabs, xml, ascii, blanks, unicode;
    };
    const Case cases[] = {
        {"", "", "", "", "", ""},
        {" \t \t", "", "", "", "", ""},
        {"\n a b \r\n", "\n a b \r\n", "a b", "a b", "\n a b \r\n", "a b"},
        {"\v\fx\f", "\v\fx\f", "\v\fx\f", "x", "\v\fx\f", "x"},
        {"\u00a0x\u3000", "\u00a0x\u3000", "\u00a0x\u3000", "\u00a0x\u3000", "x", "x"},
        {"\u2028 x \u2029", "\u2028 x \u2029", "\u2028 x \u2029", "\u2028 x \u2029", "\u2028 x \u2029", "x"},
        {" \xff x \xff ", "\xff x \xff", "\xff x \xff", "\xff x \xff", "\xff x \xff", "\xff x \xff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimAscii(c.text, spacesAndTabs), c.spacesTabs) << c.text;
        // The short form must agree with trimAscii given the same set, so both are held to one
        // column.
        EXPECT_EQ(trimSpacesAndTabs(c.text), c.spacesTabs) << c.text;
        EXPECT_EQ(trimAscii(c.text, xmlWhitespace), c.xml) << c.text;
        EXPECT_EQ(trimAscii(c.text, asciiWhitespace), c.ascii) << c.text;
        EXPECT_EQ(trimBlanks(c.text), c.blanks) << c.text;
        EXPECT_EQ(trimWhitespace(c.text), c.unicode) << c.text;
    }
}

// Each one-sided trim leaves the other end as it is; the character trims stop at an invalid sequence.
TEST(Trims, OneSideOnlyAndWholeCharactersOnly) {
    struct Case {
        std::string text, start, end;
    };
    // To the byte trims \xff is merely a byte outside the set, so it stops them like a letter.
    const Case ascii[] = {
        {"", "", ""},
        {" \t ", "", ""},
        {"\t a b \t", "a b \t", "\t a b"},
        {"ab", "ab", "ab"},
        {" \xff ", "\xff ", " \xff"},
    };
    for (const auto& c : ascii) {
        EXPECT_EQ(trimAsciiStart(c.text, spacesAndTabs), c.start) << c.text;
        EXPECT_EQ(trimAsciiEnd(c.text, spacesAndTabs), c.end) << c.text;
    }
    // In the second row the text ends in two bytes of an unfinished three-byte character. The end
    // trim stops there at once and never reaches the space before them.
    const Case unicode[] = {
        {"\u3000 x\u00a0\n", "x\u00a0\n", "\u3000 x"},
        {" \xc3 x \xe2\x80", "\xc3 x \xe2\x80", " \xc3 x \xe2\x80"},
        {"\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0"},  // an overlong space is no space
        {"\u2028", "", ""},
    };
    for (const auto& c : unicode) {
        EXPECT_EQ(trimStartIf(c.text, isWhitespace), c.start) << c.text;
        EXPECT_EQ(trimEndIf(c.text, isWhitespace), c.end) << c.text;
    }
    const std::pair<std::string, std::string> characters[] = {
        {"", ""},
        {"- \u2014, Title \u2013;", "Title"},
        {"\u2013\u2014", ""},
        {"\xE2\x80x\xE2\x80\x93", "\xE2\x80x"},  // a cut en dash is kept, a whole one goes
        {"\x93x", "\x93x"},                         // the en dash's last byte alone is no en dash
        {"\u2012x", "\u2012x"},                     // a figure dash is another character
    };
    // The set is given as code points, so a dash matches as a whole character and never by one of
    // its three bytes. Characters inside the text are not looked at once both ends have stopped.
    for (const auto& [text, trimmed] : characters) EXPECT_EQ(trimCharacters(text, U" ,;-\u2013\u2014"), trimmed) << text;
}

// Words between runs of the named bytes, as a command line's or a table's columns are read; nothing else
// separates them.
TEST(SplitAtAscii, PiecesBetweenRunsOfTheSetEmptyOnesDropped) {
    using Pieces = std::vector<std::string_view>;
    struct Case {
        std::string text;
        std::string_view set;
        Pieces pieces;
    };
    // A no-break space and a line feed don't separate when the set holds only space and tab, and
    // with an empty set the text comes back as one piece.
    const Case cases[] = {
        {"", spacesAndTabs, {}},
        {" \t  ", spacesAndTabs, {}},
        {"claude auth login", spacesAndTabs, {"claude", "auth", "login"}},
        {"\t velto.service \t disabled  ", spacesAndTabs, {"velto.service", "disabled"}},
        {"a\u00a0b\nc", spacesAndTabs, {"a\u00a0b\nc"}},
        {"a,,b,", ",", {"a", "b"}},
        {"one", "", {"one"}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitAtAscii(c.text, c.set), c.pieces) << c.text;
}

TEST(AsciiLetterOrDigit, OnlyTheSixtyTwoAsciiBytes) {
    std::string passed;
    // The counter is an int because a char can't reach 256 to end the loop. Bytes are tried in
    // rising order, which is why digits come first, then capitals, then small letters.
    for (int b = 0; b < 256; ++b)
        if (isAsciiLetterOrDigit(static_cast<char>(b))) passed += static_cast<char>(b);
    EXPECT_EQ(passed, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
}

TEST(NextByte, RunEndsAndLastPlacesOnEitherSideOfAWord) {
    struct Case {
        std::string text;
        // `runEnd` is the first place at or after `from` that holds another byte, or the text's
        // size; `last` is the byte's last place in the whole text, wherever `from` is.
        std::size_t from, runEnd, last;
    };
    constexpr std::size_t none = std::string_view::npos;
    // Runs that end inside, at and just past an eight-byte word, and at the text's end.
    const Case cases[] = {
        {"", 0, 0, none},
        {"abc", 0, 0, none},
        {"\n\n\nx", 0, 3, 2},
        {std::string(7, '\n') + "x", 0, 7, 6},
        {std::string(8, '\n') + "x", 0, 8, 7},
        {std::string(9, '\n') + "x", 0, 9, 8},
        {std::string(16, '\n') + "x" + std::string(3, '\n'), 0, 16, 19},
        {"x" + std::string(20, '\n'), 1, 21, 20},
        {"x" + std::string(20, '\n'), 21, 21, 20},
        {"\n", 0, 1, 0},
    };
    // With 16 line feeds, an x and 3 more, the run from 0 ends at 16 while the last line feed is
    // at 19. A start outside a run gives itself back, as 0 does in "abc".
    for (const Case& c : cases) {
        EXPECT_EQ(runEnd(c.text, c.from, '\n'), c.runEnd) << c.text.size() << " from " << c.from;
        EXPECT_EQ(lastOf(c.text, '\n'), c.last) << c.text.size();
    }
    EXPECT_EQ(runEnd("---:", 0, '-'), 3u);
    // The length is passed because a view made from the literal alone would end at the first zero
    // byte.
    EXPECT_EQ(lastOf(std::string_view("a\0b\0c", 5), '\0'), 3u);
}

TEST(Utf8Repair, EachMaximalBadPartBecomesOneReplacement) {
    const std::string r = "\uFFFD";
    struct Case {
        std::string bytes, repaired;
    };
    // A bad part is as long as the bytes could still begin a character. \xe2\x82 lacks only its
    // third byte and gives one replacement; after \xe0 an \x80 is not allowed, so \xe0\x80\xaf
    // falls into three parts of one byte each.
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"été \U0001F600", "été \U0001F600"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"a\xff" "b", "a" + r + "b"},
        {"\xe2\x82", r},                          // a cut character is one bad part
        {"\xe2\x82" "x", r + "x"},
        {"\xf0\x9f\x98", r},
        {"\xc0\xaf", r + r},                      // overlong forms: each byte on its own
        {"\xe0\x80\xaf", r + r + r},
        {"\xed\xa0\x80", r + r + r},              // a surrogate
        {"\xf4\x90\x80\x80", r + r + r + r},      // past U+10FFFF
        {"\x80\x80", r + r},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8WithReplacement(c.bytes), c.repaired) << c.bytes;
        // A text is valid exactly when the repair has nothing to change, which ties the two
        // functions together.
        EXPECT_EQ(isValidUtf8(c.bytes), c.bytes == c.repaired) << c.bytes;
    }
}

TEST(LineBreaks, EveryKindOfLineEndSplitsAndEmptyLinesGo) {
    EXPECT_EQ(splitAtLineBreaks(""), std::vector<std::string_view>{});
    // \v and \f take no digits, so "\ff" is a form feed and then the letter f. As empty pieces are
    // dropped, it makes no difference whether \r\n counts as one break or two.
    EXPECT_EQ(splitAtLineBreaks("a\r\nb\rc\nd\ve\ff\u0085g\u2028h\u2029i\n\n"),
              (std::vector<std::string_view>{"a", "b", "c", "d", "e", "f", "g", "h", "i"}));
    // Only line ends are taken away: spaces around a piece and invalid bytes stay in it.
    EXPECT_EQ(splitAtLineBreaks(" a \xff\n"), std::vector<std::string_view>{" a \xff"});
}

TEST(ReadInteger, OneSignThenDigitsOnlyWithinSixtyFourBits) {
    using S = IntegerSign;
    struct Case {
        std::string text;
        // One column for each rule on signs; an empty optional means the text is refused.
        std::optional<std::int64_t> any, plusOnly, none;
    };
    const auto no = std::nullopt;
    // The sign counts even for zero, so "-0" is refused where a minus isn't allowed. At the edge,
    // 9223372036854775808 fits only with a minus, because the negative range reaches one further.
    const Case cases[] = {
        {"", no, no, no},
        {"0", 0, 0, 0},
        {"42", 42, 42, 42},
        {"007", 7, 7, 7},
        {"+5", 5, 5, no},
        {"-5", -5, no, no},
        {"-0", 0, no, no},
        {"+", no, no, no},
        {"-", no, no, no},
        {"+-5", no, no, no},
        {"-+5", no, no, no},
        {"++5", no, no, no},
        {"--5", no, no, no},
        {" 5", no, no, no},
        {"5 ", no, no, no},
        {"0x10", no, no, no},
        {"1e3", no, no, no},
        {"1.0", no, no, no},
        {"9223372036854775807", INT64_MAX, INT64_MAX, INT64_MAX},
        {"9223372036854775808", no, no, no},
        {"-9223372036854775808", INT64_MIN, no, no},
        {"-9223372036854775809", no, no, no},
        {"99999999999999999999999", no, no, no},
        {"\u0661", no, no, no},  // other scripts' digits
    };
    for (const auto& c : cases) {
        // Without a second argument either sign is accepted.
        EXPECT_EQ(readInteger(c.text), c.any) << c.text;
        EXPECT_EQ(readInteger(c.text, S::plusOnly), c.plusOnly) << c.text;
        EXPECT_EQ(readInteger(c.text, S::none), c.none) << c.text;
    }
}

TEST(ByteSet, ScansStopAtTheFirstByteThatDecides) {
    constexpr ByteSet hex = ByteSet().add('0', '9').add('a', 'f');
    // Contains all of `hex`, so within a word a hex digit always follows a word byte unless it
    // comes first.
    constexpr ByteSet word = ByteSet("_").add(hex).add('g', 'z');
    const ByteSet high = ByteSet().add(0x80, 0xFF);
    const std::string text = "zz 7f_a\xC3\xA9 b1";
    struct Case {
        // Expected places: the first hex byte from `from` on, the first one not preceded by a word
        // byte, the end of the hex run starting at `from`, and the start of the word run ending
        // just before it.
        std::size_t from, find, findNotAfterWord, span, spanBack;
    };
    // Places 0-1 "zz", 2 " ", 3-6 "7f_a", 7-8 "é", 9 " ", 10-11 "b1".
    const Case cases[] = {
        {0, 3, 3, 0, 0},  {3, 3, 3, 5, 3},    {4, 4, 10, 5, 3},  {7, 10, 10, 7, 3},
        {11, 11, std::string::npos, 12, 10}, {12, std::string::npos, std::string::npos, 12, 10},
    };
    // From 4, find stops at once on the "f". findNotAfter passes over it because "7" comes before,
    // passes over the "a" after "_", and stops at the "b" in 10. The span ends at the "_" in 5,
    // and going back over "7" leads to 3.
    for (const auto& c : cases) {
        EXPECT_EQ(hex.find(text, c.from), c.find) << c.from;
        EXPECT_EQ(hex.findNotAfter(text, c.from, word), c.findNotAfterWord) << c.from;
        EXPECT_EQ(hex.span(text, c.from), c.span) << c.from;
        EXPECT_EQ(word.spanBack(text, c.from), c.spanBack) << c.from;
    }
    // Nothing comes before place 0, so a match there counts as not following a word byte.
    EXPECT_EQ(hex.findNotAfter("abc", 0, word), 0u);
    // The two bytes of "é" are the only ones in the text above 0x7F.
    EXPECT_TRUE(high.any(text));
    EXPECT_FALSE(high.any("plain"));
    EXPECT_FALSE(hex.any(""));
}

TEST(Hex, EncodesInEitherCaseAndReadsBoth) {
    EXPECT_EQ(hexEncoded(""), "");
    // The length is given because the first byte is zero and would otherwise end the string.
    EXPECT_EQ(hexEncoded(std::string("\x00\x0f\xa5\xff", 4)), "000fa5ff");
    EXPECT_EQ(hexEncoded(std::string("\x00\x0f\xa5\xff", 4), HexCase::upper), "000FA5FF");
    const std::string digits = "0123456789abcdefABCDEF";
    // Places 0 to 15 are their own values. The capitals start at 16, so taking off 6 gives 10 for
    // "A" and 15 for "F".
    for (std::size_t i = 0; i < digits.size(); ++i) EXPECT_EQ(hexValue(digits[i]), i < 16 ? int(i) : int(i) - 6);
    for (char c : {'g', 'G', ' ', '-', 'x', '\0', '\xff'}) EXPECT_EQ(hexValue(c), -1) << int(c);
}

TEST(PercentEncoding, KeepsLettersDigitsAndTheNamedSetAndReadsBack) {
    struct Case {
        // `kept` lists the bytes that stay as they are besides letters and digits.
        std::string bytes, kept, encoded;
    };
    // Bytes are escaped one at a time with capital hex digits, so "é" becomes %C3%A9 and a zero
    // byte %00.
    const Case cases[] = {
        {"", unreservedPunctuation.data(), ""},
        {"a-b_c.d~e", "-._~", "a-b_c.d~e"},
        {"a b/c?d=é", "-._~", "a%20b%2Fc%3Fd%3D%C3%A9"},
        {"a b/c", "-._~/", "a%20b/c"},
        {std::string("\0%", 2), "-._~", "%00%25"},
        {std::string("\0%", 2), "%", "%00%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(percentEncoded(c.bytes, c.kept), c.encoded) << c.bytes;
        // With "%" kept, a literal one can't be told from the start of an escape: "%00%" no longer
        // decodes strictly. Only the other rows are read back.
        if (c.kept.find('%') == std::string::npos) {
            EXPECT_EQ(percentDecodeStrict(c.encoded), c.bytes) << c.encoded;
            EXPECT_EQ(percentDecodeLenient(c.encoded), c.bytes) << c.encoded;
        }
    }
}

// The strict forms refuse a broken escape (and one of them bytes that aren't UTF-8); the lenient one keeps
// what it can't read as written and reads every escape it can.
TEST(PercentEncoding, StrictDecodingRefusesWhatLenientDecodingKeepsAsWritten) {
    struct Case {
        std::string text;
        // An empty optional means the decoder refused the whole text.
        std::optional<std::string> strict, strictUtf8;
        std::string lenient;
    };
    const std::optional<std::string> none;
    // Decoding is a single pass, so "%2541" gives "%41" and not "A", and a plus sign stays a plus.
    // After a broken escape the lenient form goes on with the next byte: in "%%41" the first "%"
    // is kept and the second begins an escape, which gives "%A".
    const Case cases[] = {
        {"", "", "", ""},
        {"plain text", "plain text", "plain text", "plain text"},
        {"%c3%A9", "\u00e9", "\u00e9", "\u00e9"},
        {"a%20b+c", "a b+c", "a b+c", "a b+c"},
        {"%41%", none, none, "A%"},
        {"%4", none, none, "%4"},
        {"%4g%41", none, none, "%4gA"},
        {"a%zz", none, none, "a%zz"},
        {"%%41", none, none, "%A"},
        {"%2541", "%41", "%41", "%41"},
        {"%00", std::string(1, '\0'), std::string(1, '\0'), std::string(1, '\0')},
        {"%C3", "\xC3", none, "\xC3"},
        {"%FF%FE", "\xFF\xFE", none, "\xFF\xFE"},
        {"%ED%A0%80", "\xED\xA0\x80", none, "\xED\xA0\x80"},
        {"caf\xE9", "caf\xE9", none, "caf\xE9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(percentDecodeStrict(c.text), c.strict) << c.text;
        // The UTF-8 check covers the decoded bytes, whether they were escaped or not: "%C3" and a
        // bare \xE9 are both refused here, though the plain strict form takes them.
        EXPECT_EQ(percentDecodeStrictUtf8(c.text), c.strictUtf8) << c.text;
        EXPECT_EQ(percentDecodeLenient(c.text), c.lenient) << c.text;
    }
}

}  // namespace
}  // namespace velto::platform
