/*
 * Feeds byte streams to a TerminalScreen and checks the text, cursor, style, modes, title and
 * replies that result. Table tests build a new screen for each case through screenAfter, 10
 * columns by 4 rows unless a size is given, so no case depends on another. Tests that keep feeding
 * one screen rely on the state left by the earlier feeds. Sequences count from 1 and name the row
 * first, while expected positions count from 0 and name the column first. The closing tests cut
 * one stream at every byte and replay stored inputs through the fuzz target's own entry point.
 */
#include "VeltoKit/terminal/TerminalScreen.h"
#include "tests/VeltoKit/terminal/Printers.h"
#include "tests/VeltoKit/terminal/ScreenAfter.h"

#include "fuzz/TerminalFuzzInput.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace velto::kit {
namespace {

using Lines = std::vector<std::string>;

// Taking the replies also empties the screen's queue, so a second call returns only what has been
// added since.
std::string replies(TerminalScreen& s) {
    auto bytes = s.takeReplies();
    return std::string(bytes.begin(), bytes.end());
}

TEST(TerminalParser, utf8Table) {
    struct Case {
        const char* name;
        std::string input;
        std::string text;
    };
    // A failed character gives one replacement mark for the whole of it, not one per byte: ED A0
    // 80 becomes a single EF BF BD. The literals are split before a letter such as b because a hex
    // escape would otherwise take it in as another digit.
    const Case cases[] = {
        {"cut character between letters", "a\xE2\x82" "b", "a\xEF\xBF\xBD" "b"},
        {"whole euro sign", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"lone continuation byte", "\x80", "\xEF\xBF\xBD"},
        {"new lead cuts the old character", "\xE2\x82\xC3\xA9", "\xEF\xBF\xBD\xC3\xA9"},
        {"overlong encoding", "\xC0\x80", "\xEF\xBF\xBD"},
        {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD"},
        {"lead F8 takes four bytes and fails", "\xF8\x88\x80\x80z", "\xEF\xBF\xBDz"},
        {"four-byte emoji", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        // Escape drops the collected bytes but still expects the rest of the character.
        {"character cut by an escape sequence", "\xE2\x82\x1b[m\xAC" "b", "\xEF\xBF\xBD" "b"},
        {"control inside a character leaves it waiting", "\xC3\r\xA9", "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        // Only the first row is compared, so these inputs must not move to another line.
        auto s = screenAfter(c.input);
        EXPECT_EQ(s.lines()[0].text(), c.text) << c.name;
    }
}

TEST(TerminalParser, controlsTable) {
    struct Case {
        const char* name;
        std::string input;
        Lines text;
        TerminalPosition cursor;
    };
    // A line feed keeps the column: after a, the b lands in column 1 of row 1 and the c in column
    // 2 of row 2. A control inside a sequence acts at once and the sequence goes on, so 3, line
    // feed, 1m is still 31m. After a cancel the remaining 1mx is plain text. The case with a NUL
    // passes its length, 7, because the string would otherwise end there.
    const Case cases[] = {
        {"vertical tab and form feed are line feeds", "a\vb\fc", {"a", " b", "  c", ""}, {3, 2}},
        {"NUL, BEL, SO, SI and DEL are nothing", std::string("a\0\a\x0e\x0f\x7f" "b", 7), {"ab", "", "", ""}, {2, 0}},
        {"index and next line", "ab\x1b" "Dc\x1b" "Ed", {"ab", "  c", "d", ""}, {1, 2}},
        {"line feed inside a control sequence", "\x1b[3\n1mx", {"", "x", "", ""}, {1, 1}},
        {"cancel abandons a sequence", "\x1b[3\x18" "1mx", {"1mx", "", "", ""}, {3, 0}},
        {"substitute abandons a sequence", "\x1b[\x1a" "Ax", {"Ax", "", "", ""}, {2, 0}},
        {"escape restarts a sequence", "\x1b[1\x1b[2Cx", {"  x", "", "", ""}, {3, 0}},
        {"unknown escape is consumed", "\x1b=\x1b>\x1bHx", {"x", "", "", ""}, {1, 0}},
        {"intermediate sequence is consumed", "\x1b#8x\x1b%Gy", {"xy", "", "", ""}, {2, 0}},
        {"DCS skipped, letters after ESC do not end it", "\x1bPq\x1bXabc\x1b\\x", {"x", "", "", ""}, {1, 0}},
        {"DCS ended by BEL", "\x1bP1$r\ax", {"x", "", "", ""}, {1, 0}},
        {"APC, PM and SOS are skipped", "\x1b_a\a\x1b^b\a\x1bXc\ax", {"x", "", "", ""}, {1, 0}},
    };
    for (const auto& c : cases) {
        auto s = screenAfter(c.input);
        EXPECT_EQ(s.screenText(), c.text) << c.name;
        EXPECT_EQ(s.cursor(), c.cursor) << c.name;
    }
}

// The line feed comes between the digits and the final letter. The collected 31 must survive it
// and select palette entry 31 - 30 = 1, while the x appears one row lower.
TEST(TerminalParser, lineFeedInsideSgrStillColours) {
    auto s = screenAfter("\x1b[31\nmx");
    EXPECT_EQ(s.style().foreground, TerminalColor::palette(1));
    EXPECT_EQ(s.lines()[1].cells[0].text, "x");
}

TEST(TerminalParser, cursorMovementTable) {
    struct Case {
        const char* name;
        std::string input;
        TerminalPosition cursor;
    };
    // 24 rows, 80 columns, cursor starting at row 10, column 10 unless moved first.
    const std::string at = "\x1b[11;11H";
    // The prefix 11;11 puts the cursor at {10, 10}. Tab stops are 8 columns apart, so two tabs
    // from column 10 reach 16 and then 24, and two back reach 8 and then 0. The region 5;20 covers
    // rows 4 to 19: moving up from row 9 stops at 4, but from row 2, outside it, goes on to 0. The
    // largest 64-bit number is a valid count and clamps at the edge, while a longer one is treated
    // as absent and moves by the default of 1.
    const Case cases[] = {
        {"home without parameters", at + "\x1b[H", {0, 0}},
        {"position 5;10", "\x1b[5;10H", {9, 4}},
        {"position clamps to the grid", "\x1b[999;999H", {79, 23}},
        {"column 0 and 1 mean the first", "\x1b[3;0H", {0, 2}},
        {"f is position too", "\x1b[2;3f", {2, 1}},
        {"up", at + "\x1b[3A", {10, 7}},
        {"up zero means one", at + "\x1b[0A", {10, 9}},
        {"down", at + "\x1b[2B", {10, 12}},
        {"down e", at + "\x1b[e", {10, 11}},
        {"forward", at + "\x1b[5C", {15, 10}},
        {"forward a", at + "\x1b[a", {11, 10}},
        {"backward past the edge", at + "\x1b[50D", {0, 10}},
        {"next line", at + "\x1b[2E", {0, 12}},
        {"previous line", at + "\x1b[2F", {0, 8}},
        {"column absolute", at + "\x1b[4G", {3, 10}},
        {"column absolute grave", at + "\x1b[4`", {3, 10}},
        {"row absolute", at + "\x1b[4d", {10, 3}},
        {"forward tabs", at + "\x1b[2I", {24, 10}},
        {"backward tabs", at + "\x1b[2Z", {0, 10}},
        {"backward tab from 9", "\x1b[1;10H\x1b[Z", {8, 0}},
        {"tab from the last column stays", "\x1b[1;80H\t", {79, 0}},
        {"up stops at the region top", "\x1b[5;20r\x1b[10;1H\x1b[99A", {0, 4}},
        {"up above the region goes to row 0", "\x1b[5;20r\x1b[3;1H\x1b[99A", {0, 0}},
        {"down stops at the region bottom", "\x1b[5;20r\x1b[10;1H\x1b[99B", {0, 19}},
        {"down below the region goes to the last row", "\x1b[5;20r\x1b[22;1H\x1b[99B", {0, 23}},
        {"previous line above the region moves down to top", "\x1b[5;20r\x1b[2;1H\x1b[F", {0, 4}},
        {"next line stops at bottom", "\x1b[5;20r\x1b[10;1H\x1b[99E", {0, 19}},
        // Untrusted numbers: clamped, never overflowing or looping for long.
        {"largest integer up", at + "\x1b[9223372036854775807A", {10, 0}},
        {"largest integer forward", at + "\x1b[9223372036854775807C", {79, 10}},
        {"largest integer position", "\x1b[9223372036854775807;9223372036854775807H", {79, 23}},
        {"too large is absent", at + "\x1b[99999999999999999999999C", {11, 10}},
        {"largest integer tabs", at + "\x1b[9223372036854775807I", {79, 10}},
        {"largest integer back tabs", at + "\x1b[9223372036854775807Z", {0, 10}},
        {"non-digit parameter is absent", at + "\x1b[1<5C", {11, 10}},
    };
    for (const auto& c : cases) {
        auto s = screenAfter(c.input, 80, 24);
        EXPECT_EQ(s.cursor(), c.cursor) << c.name;
    }
}

TEST(TerminalParser, hugeCountsOnEditingOperationsStayCheap) {
    const std::string big = "9223372036854775807";
    auto s = screenAfter("abc\r\ndef\x1b[H", 80, 24);
    // Each letter is the final byte of a different operation, all given the same huge count. The x
    // before it makes sure that repeat has a character to work on.
    for (char final : std::string("@LMPSTXbJK")) s.feed("x\x1b[" + big + final);
    // The grid must keep its exact shape after the huge inserts and deletes: still 24 rows of 80
    // cells.
    EXPECT_EQ(s.lines().size(), 24u);
    for (const auto& line : s.lines()) EXPECT_EQ(line.cells.size(), 80u);
    // Repeat writes at most a screenful more.
    auto r = screenAfter("x\x1b[" + big + "b", 5, 2);
    // A 5 by 2 screen has 10 cells, so the x and at most 10 repeats make 11. Five have scrolled
    // off as one line, five fill the first row and one is left on the second.
    EXPECT_EQ(r.screenText(), (Lines{"xxxxx", "x"}));
    EXPECT_EQ(r.scrollback().size(), 1u);
}

TEST(TerminalParser, marginsTable) {
    struct Case {
        const char* name;
        std::string input;
        std::ptrdiff_t top;
        std::ptrdiff_t bottom;
        TerminalPosition cursor;
    };
    const std::string at = "\x1b[11;11H";
    // Margins are given from 1 and stored from 0, so 2;10 becomes 1 and 9, both inclusive. An
    // accepted region sends the cursor home, while a rejected one leaves both the old region and
    // the cursor at {10, 10}. The cursor column therefore shows which of the two happened.
    const Case cases[] = {
        {"2;10 sets the region and homes", at + "\x1b[2;10r", 1, 9, {0, 0}},
        {"bottom 0 does nothing", at + "\x1b[5;0r", 0, 23, {10, 10}},
        {"one line does nothing", at + "\x1b[5;5r", 0, 23, {10, 10}},
        {"bottom past the screen does nothing", at + "\x1b[5;25r", 0, 23, {10, 10}},
        {"top only runs to the last row", at + "\x1b[5r", 4, 23, {0, 0}},
        {"no parameters is the whole screen", "\x1b[2;10r" + at + "\x1b[r", 0, 23, {0, 0}},
    };
    for (const auto& c : cases) {
        auto s = screenAfter(c.input, 80, 24);
        EXPECT_EQ(s.top(), c.top) << c.name;
        EXPECT_EQ(s.bottom(), c.bottom) << c.name;
        EXPECT_EQ(s.cursor(), c.cursor) << c.name;
    }
}

// One screen is used throughout, so each feed starts from the modes the previous one left and the
// order of the steps matters.
TEST(TerminalParser, modesTable) {
    auto s = screenAfter("\x1b[?25l");
    EXPECT_FALSE(s.cursorVisible());
    // The empty entry between the semicolons is passed over and does not stop the list, so the 7
    // after it still turns autowrap off. The second sequence switches on only the first two modes.
    s.feed("\x1b[?1;2004;;7l\x1b[?1;2004h");
    EXPECT_TRUE(s.applicationCursorKeys());
    EXPECT_TRUE(s.bracketedPaste());
    EXPECT_FALSE(s.autowrap());
    s.feed("\x1b[?25h\x1b[?1l");
    EXPECT_TRUE(s.cursorVisible());
    EXPECT_FALSE(s.applicationCursorKeys());
    // An intermediate byte makes the whole sequence ignored.
    s.feed("\x1b[2 q\x1b[?25 l");
    // The sequence would hide the cursor if its space were overlooked, so a visible cursor shows
    // that it was ignored.
    EXPECT_TRUE(s.cursorVisible());
    // Insert mode from any group whose first value is 4; other markers ignore h and l.
    s.feed("\x1b[20;4h");
    EXPECT_TRUE(s.insertMode());
    s.feed("\x1b[=4l\x1b[>4l");
    EXPECT_TRUE(s.insertMode());
    s.feed("\x1b[4l");
    EXPECT_FALSE(s.insertMode());
}

TEST(TerminalParser, titleTable) {
    struct Case {
        const char* name;
        std::string input;
        std::optional<std::string> title;
    };
    // No title and an empty title are different results: "2;" sets an empty one, while a missing
    // semicolon or another command number leaves it unset. Only the first semicolon separates, so
    // "2;a;b" gives "a;b".
    const Case cases[] = {
        {"OSC 0 with BEL", "\x1b]0;hi\a", "hi"},
        {"OSC 2 with ST", "\x1b]2;hi\x1b\\", "hi"},
        {"OSC 1 is the icon name", "\x1b]1;hi\a", std::nullopt},
        {"empty title", "\x1b]2;\a", ""},
        {"no semicolon", "\x1b]2hi\a", std::nullopt},
        {"semicolons after the first stay", "\x1b]2;a;b\a", "a;b"},
        {"UTF-8 title, ill-formed bytes replaced", "\x1b]2;\xC3\xA9\xFF\a", "\xC3\xA9\xEF\xBF\xBD"},
        {"hyperlink dropped", "\x1b]8;;http://x\a", std::nullopt},
        {"ESC then another byte ends it and starts an escape", "\x1b]2;t\x1b[31mx", "t"},
    };
    for (const auto& c : cases) {
        auto s = screenAfter(c.input);
        EXPECT_EQ(s.title(), c.title) << c.name;
    }
    // The ESC that ends the title must also begin the next sequence. If it were swallowed, "[31m"
    // would be printed as text and the colour would not change.
    auto s = screenAfter("\x1b]2;t\x1b[31mx");
    EXPECT_EQ(s.style().foreground, TerminalColor::palette(1));
    EXPECT_EQ(s.lines()[0].text(), "x");
}

TEST(TerminalParser, overlongSequencesAreDroppedWhole) {
    // An overlong title is not cut short but dropped, and its end must still be recognised or the
    // x would be lost as part of it.
    auto s = screenAfter("\x1b]2;" + std::string(100000, 'a') + "\ax");
    EXPECT_FALSE(s.title());
    EXPECT_EQ(s.lines()[0].text(), "x");
    // Dropping differs from treating the number as absent: an absent count would move the cursor
    // one column and leave a gap between x and y.
    s.feed("\x1b[" + std::string(100000, '1') + "Cy");
    EXPECT_EQ(s.lines()[0].text(), "xy");
    // Here it is the number of parameters that is excessive, not the size of one. The z must
    // follow directly, with none of the separators printed.
    s.feed("\x1b[" + std::string(100000, ';') + "mz");
    EXPECT_EQ(s.lines()[0].text(), "xyz");
}

TEST(TerminalParser, lineDrawingCharset) {
    auto s = screenAfter("\x1b(0q\x1b(Bq\x1b)0q");
    // The first q becomes the horizontal line U+2500 and the second is plain again after ESC ( B.
    // ESC ) 0 loads the drawing set into the other slot, which is not in use, so the third q is
    // plain too.
    EXPECT_EQ(s.lines()[0].text(), "\xE2\x94\x80qq");
}

TEST(TerminalParser, sgrTable) {
    struct Case {
        const char* name;
        std::string params;
        TerminalStyle style;
    };
    // Builds an expected style from two colours and a function that sets flags. The last parameter
    // is auto because each lambda passed in has a type of its own.
    auto with = [](TerminalColor fg, TerminalColor bg, auto set) {
        TerminalStyle s(fg, bg);
        set(s);
        return s;
    };
    const auto std_ = TerminalColor::standard();
    const auto none = [](TerminalStyle&) {};
    // Values apply from left to right, so in 37;40;95 the later foreground wins: 95 - 90 + 8 = 13.
    // A colour form that cannot be read discards what follows it, so the 1 in 38;7;1 does not set
    // bold. Missing components count as 0 and large ones stop at 255. In "flags off", 21 leaves
    // bold alone and 22 is absent, so bold and faint remain.
    const Case cases[] = {
        {"256 colours", "38;5;196", {TerminalColor::palette(196), std_}},
        {"direct colour", "38;2;1;2;3", {TerminalColor::rgb(1, 2, 3), std_}},
        {"colon direct colour with colour space", "38:2::1:2:3", {TerminalColor::rgb(1, 2, 3), std_}},
        {"colon direct colour without colour space", "38:2:1:2:3", {TerminalColor::rgb(1, 2, 3), std_}},
        {"colon palette", "48:5:20", {std_, TerminalColor::palette(20)}},
        {"not a colour skips the rest", "38;7;1", {}},
        {"palette without its value", "38;5", {TerminalColor::palette(0), std_}},
        {"direct colour missing values", "48;2;9", {std_, TerminalColor::rgb(9, 0, 0)}},
        {"colour values clamp", "38;2;300;99999999999;7", {TerminalColor::rgb(255, 255, 7), std_}},
        {"colon form too short skips the rest", "38:5;1", {}},
        {"groups after a colour go on", "38;5;1;1", with(TerminalColor::palette(1), std_, [](auto& s) { s.bold = true; })},
        {"underline 4:0 off", "4;4:0", {}},
        {"underline 4:3 on", "4:3", with(std_, std_, [](auto& s) { s.underline = true; })},
        {"underline 4: on", "4:", with(std_, std_, [](auto& s) { s.underline = true; })},
        {"22 clears bold and faint", "1;2;3;22", with(std_, std_, [](auto& s) { s.italic = true; })},
        {"no parameters reset", "1;31m\x1b[", {}},
        {"empty group resets", "1;;3", with(std_, std_, [](auto& s) { s.italic = true; })},
        {"every flag", "1;2;3;4;7;8;9",
         with(std_, std_, [](auto& s) { s.bold = s.faint = s.italic = s.underline = s.inverse = s.hidden = s.strikethrough = true; })},
        {"flags off", "1;2;3;4;7;8;9;21;23;24;27;28;29", with(std_, std_, [](auto& s) { s.bold = s.faint = true; })},
        {"basic and bright colours", "37;40;95", {TerminalColor::palette(13), TerminalColor::palette(0)}},
        {"bright background and defaults", "31;107;39", {std_, TerminalColor::palette(15)}},
        {"default background", "44;49", {}},
        {"unknown values do nothing", "5;53;38", {}},
        {"sub-parameters of other values ignored", "1:5:5", with(std_, std_, [](auto& s) { s.bold = true; })},
    };
    (void)none;
    for (const auto& c : cases) {
        // The parameters are placed between the introducer and the final m. The case "1;31m ESC ["
        // uses this to form two sequences, the second of them an empty reset.
        auto s = screenAfter("\x1b[" + c.params + "m");
        EXPECT_EQ(s.style(), c.style) << c.name;
    }
}

TEST(TerminalParser, repliesTable) {
    struct Case {
        const char* name;
        std::string input;
        std::string answer;
    };
    // Positions are reported from 1 with the row first. After x fills column 10 the wrap is still
    // pending, so the report says column 10 and not 11 or the next row.
    const Case cases[] = {
        {"device attributes", "\x1b[c", "\x1b[?62;22c"},
        {"device attributes whatever the parameters", "\x1b[0c", "\x1b[?62;22c"},
        {"secondary device attributes", "\x1b[>c", "\x1b[>0;10;0c"},
        {"status", "\x1b[5n", "\x1b[0n"},
        {"cursor position at home", "\x1b[6n", "\x1b[1;1R"},
        {"cursor position", "\x1b[3;7H\x1b[6n", "\x1b[3;7R"},
        {"cursor position with a pending wrap", "\x1b[1;10Hx\x1b[6n", "\x1b[1;10R"},
        {"other status requests", "\x1b[n\x1b[?6n\x1b[=c", ""},
    };
    for (const auto& c : cases) {
        auto s = screenAfter(c.input);
        EXPECT_EQ(replies(s), c.answer) << c.name;
        // The second call shows that an answer is handed out once and not sent again.
        EXPECT_EQ(replies(s), "") << c.name;
    }
}

TEST(TerminalParser, repeatTable) {
    // Nothing has been printed yet, so there is no character to repeat. In the next check one x
    // and five repeats make six.
    EXPECT_EQ(screenAfter("\x1b[5b").lines()[0].text(), "");
    EXPECT_EQ(screenAfter("x\x1b[5b").lines()[0].text(), "xxxxxx");
    // Without a count the character is repeated once, and a wide one is repeated whole.
    EXPECT_EQ(screenAfter("\xE4\xB8\xAD\x1b[b").lines()[0].text(), "\xE4\xB8\xAD\xE4\xB8\xAD");
    // A combining mark is not what gets repeated.
    EXPECT_EQ(screenAfter("e\xCC\x81\x1b[b").lines()[0].text(), "e\xCC\x81" "e");
}

TEST(TerminalParser, bytesSplitAnywhereGiveTheSameScreen) {
    // The stream mixes the kinds of input that keep state between bytes: a title, colours,
    // multi-byte and wide characters, a skipped string, margins, the alternate screen and a reply.
    const std::string stream =
        "\x1b]2;t\xC3\xA9\a\x1b[1;38;2;1;2;3mhe\xE2\x82\xACllo\x1b[0m\r\n\xE4\xB8\xAD\xCC\x81\x1bPq\x1b\\"
        "\x1b[2;3r\x1b[?1049h\x1b[3;1Hx\x1b[?1049l\x1b[6n";
    auto whole = screenAfter(stream);
    // Starts at 1 and stops before the full length, so both pieces hold at least one byte and each
    // inner boundary is tried once.
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        TerminalScreen s(TerminalSize(10, 4));
        s.feed(std::string_view(stream).substr(0, cut));
        s.feed(std::string_view(stream).substr(cut));
        ASSERT_EQ(s.lines(), whole.lines()) << cut;
        ASSERT_EQ(s.cursor(), whole.cursor()) << cut;
        ASSERT_EQ(s.style(), whole.style()) << cut;
        ASSERT_EQ(s.title(), whole.title()) << cut;
        ASSERT_EQ(s.takeReplies(), whole.takeReplies()) << cut;
        // Comparing the replies has emptied the queue of the reference screen, so it is rebuilt.
        // Without this, the next cut would be compared with an empty answer.
        whole = screenAfter(stream);
    }
}

// Hostile inputs and anything the fuzzer found, replayed the way the fuzz target reads them.
TEST(TerminalParser, fuzzRegressionFixtures) {
    const auto folder = test::sourceDir() / "tests/fixtures/terminal";
    ASSERT_TRUE(std::filesystem::exists(folder));
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string bytes = test::readWholeFile(entry.path());
        // An empty fixture would pass without testing anything, so it counts as a failure.
        ASSERT_FALSE(bytes.empty()) << entry.path();
        // The entry point returns a description of what went wrong, and an empty one means
        // success. The path is added so that a failure names its fixture.
        EXPECT_EQ(fuzz::runTerminalInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "")
            << entry.path();
    }
}

}  // namespace
}  // namespace velto::kit
