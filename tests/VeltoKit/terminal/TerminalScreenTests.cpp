/*
 * Feeds byte strings, escape sequences included, to a terminal screen and compares the resulting
 * cells, text, cursor, margins, flags and scroll-back with expected values. Small cases get a
 * fresh screen from screenAfter, whose size here is 10 columns by 4 rows unless the call gives
 * another; two tables run many such cases. Tests with several stages keep one screen, so what an
 * earlier feed, resize or limit left is the starting point of the next check. Expected positions
 * count from zero with the column first, while the cursor sequences in the input count from one
 * with the row first.
 */
#include "VeltoKit/terminal/TerminalScreen.h"
#include "tests/VeltoKit/terminal/Printers.h"
#include "tests/VeltoKit/terminal/ScreenAfter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto::kit {
namespace {

using Lines = std::vector<std::string>;

// Takes signed numbers, like a cursor position, and casts them straight to indexes with no bounds
// check: a negative one would become a huge index. The reference leads into the screen's own
// lines, so use it before the screen is fed or resized again.
const TerminalCell& cellAt(const TerminalScreen& s, std::ptrdiff_t column, std::ptrdiff_t row) {
    return s.lines()[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)];
}

// The expected form of an erased cell: one space, narrow, with the standard foreground whatever
// colour was active. The background is the one part an erase takes over from the current style.
TerminalCell erase(TerminalColor background = TerminalColor::standard()) {
    return TerminalCell(" ", TerminalStyle(TerminalColor::standard(), background), false);
}

// Columns and rows are raised separately, so 0 and -3 both become 1 and a screen has at least one
// cell.
TEST(TerminalValues, sizeRaisesToOneAndTypesStartPlain) {
    TerminalSize size(0, -3);
    EXPECT_EQ(size.columns, 1);
    EXPECT_EQ(size.rows, 1);
    EXPECT_EQ(TerminalSize(80, 24), TerminalSize(80, 24));

    // A blank cell holds a space, not empty text; empty text marks the right half of a wide
    // character.
    EXPECT_EQ(TerminalCell::blank(), TerminalCell(" ", TerminalStyle::plain(), false));
    EXPECT_EQ(TerminalStyle(), TerminalStyle(TerminalColor::standard(), TerminalColor::standard()));
    // The kind of a colour takes part in the comparison: palette entry 1 differs from an RGB
    // colour whose red is 1, and palette entry 0 is not the standard colour.
    EXPECT_NE(TerminalColor::palette(1), TerminalColor::rgb(1, 0, 0));
    EXPECT_NE(TerminalColor::palette(0), TerminalColor::standard());
    EXPECT_FALSE(TerminalLine().wrapped);
}

TEST(TerminalValues, lineTextTrimsOnlyTrailingSpaces) {
    auto s = screenAfter("ab");
    EXPECT_EQ(s.lines()[0].text(), "ab");
    // A space carrying a combining mark is text; so is a no-break space.
    s = screenAfter("a \xCC\x81 ");
    // The final space and the unwritten cells are trimmed, but the second cell holds a space plus
    // the two bytes of the mark, so trimming stops there.
    EXPECT_EQ(s.lines()[0].text(), "a \xCC\x81");
    s = screenAfter("a\xC2\xA0");
    EXPECT_EQ(s.lines()[0].text(), "a\xC2\xA0");
    // The empty right half of a wide character adds nothing.
    s = screenAfter("\xE4\xB8\xAD");
    EXPECT_EQ(s.lines()[0].text(), "\xE4\xB8\xAD");
}

TEST(TerminalScreen, startsFromItsInitialValues) {
    TerminalScreen s(TerminalSize(80, 24));
    EXPECT_EQ(s.size(), TerminalSize(80, 24));
    ASSERT_EQ(s.lines().size(), 24u);
    // Lines have their full width from the start: 80 real cells, not an empty vector that grows
    // with writing.
    for (const auto& line : s.lines()) {
        EXPECT_EQ(line.cells, std::vector<TerminalCell>(80, TerminalCell::blank()));
        EXPECT_FALSE(line.wrapped);
    }
    EXPECT_TRUE(s.scrollback().empty());
    EXPECT_EQ(s.scrollbackLimit(), 5000);
    EXPECT_EQ(s.cursor(), TerminalPosition(0, 0));
    EXPECT_TRUE(s.cursorVisible());
    EXPECT_TRUE(s.autowrap());
    EXPECT_FALSE(s.applicationCursorKeys());
    EXPECT_FALSE(s.bracketedPaste());
    EXPECT_FALSE(s.insertMode());
    EXPECT_FALSE(s.lineDrawing());
    EXPECT_FALSE(s.pendingWrap());
    EXPECT_FALSE(s.title());
    EXPECT_FALSE(s.lastPrinted());
    EXPECT_EQ(s.style(), TerminalStyle::plain());
    EXPECT_EQ(s.top(), 0);
    // The margins are zero-based and inclusive, so 24 rows give 0 to 23.
    EXPECT_EQ(s.bottom(), 23);
    EXPECT_FALSE(s.usingAlternateScreen());
    // Counts scroll-back and screen together, here 0 + 24.
    EXPECT_EQ(s.lineCount(), 24);
}

// Several entries sit on both sides of a boundary, so a range that is off by one fails: 0x231A is
// wide and 0x2319 narrow, 0x1F6DC wide and 0x1F6DB narrow, 0x3FFFD wide and 0x3FFFE narrow.
TEST(TerminalScreen, cellWidths) {
    struct Case {
        char32_t scalar;
        int width;
    };
    const Case cases[] = {
        {U'a', 1},     {0x2FF, 1},    {0x301, 0} /* combining acute */, {0x20DD, 0} /* enclosing circle */,
        {0x200D, 0} /* ZWJ, format */, {0x200B, 0}, {0xFE0F, 0},          {0x4E2D, 2} /* 中 */,
        {0xAC00, 2},   {0xD7A4, 1},   {0x1F600, 2} /* 😀 */,            {0x1F6DC, 2}, {0x1F6DB, 1},
        {0x231A, 2},   {0x2319, 1},   {0x20000, 2},                      {0x3FFFD, 2}, {0x3FFFE, 1},
        {0xFFFD, 1},   {0x00E9, 1},
    };
    // The cast lets the failure message print the scalar as a hexadecimal number; a narrow stream
    // has no usable output operator for char32_t in C++20.
    for (const auto& c : cases) EXPECT_EQ(TerminalScreen::cellWidth(c.scalar), c.width) << std::hex << static_cast<std::uint32_t>(c.scalar);
}

// Bytes in, screen text and cursor out.
struct ScreenCase {
    const char* name;
    std::string input;
    // One entry for each screen row with trailing spaces trimmed, so the list must be as long as
    // the screen is high, empty rows included.
    Lines text;
    TerminalPosition cursor;
    // Left out in rows that expect no pending wrap; writingTable compares it, eraseTable does not.
    bool pendingWrap = false;
};

// A full line leaves the cursor in column 9 with the wrap pending, not in a column 10 that doesn't
// exist. The next printed character then moves to row 1, is written at column 0 and leaves the
// cursor at (1, 1), while a carriage return or a combining mark causes no wrap.
TEST(TerminalScreen, writingTable) {
    // In the tab row, a sits in column 0, the tab jumps from 1 to 8, b goes there, the second tab
    // has no later stop and stays at 9, and c fills that column. In the wide rows, nine characters
    // leave one column, too few for a character of two, so column 9 stays blank and the character
    // starts row 1; after eight it fits exactly.
    const ScreenCase cases[] = {
        {"plain text", "hello", {"hello", "", "", ""}, {5, 0}},
        {"exactly full line waits in the last column", "0123456789", {"0123456789", "", "", ""}, {9, 0}, true},
        {"the next character wraps", "0123456789x", {"0123456789", "x", "", ""}, {1, 1}},
        {"carriage return drops the pending wrap", "0123456789\rx", {"x123456789", "", "", ""}, {1, 0}},
        {"wide character that does not fit wraps first", "012345678\xE4\xB8\xAD",
         {"012345678", "\xE4\xB8\xAD", "", ""}, {2, 1}},
        {"wide character in the last two columns", "01234567\xE4\xB8\xAD",
         {"01234567\xE4\xB8\xAD", "", "", ""}, {9, 0}, true},
        {"narrow over the right half erases the left half", "\xE4\xB8\xAD\bx", {" x", "", "", ""}, {2, 0}},
        {"narrow over the left half erases the right half", "\xE4\xB8\xAD\b\bx", {"x", "", "", ""}, {1, 0}},
        {"combining mark joins the wide character, not its right half", "\xE4\xB8\xAD\xCC\x81",
         {"\xE4\xB8\xAD\xCC\x81", "", "", ""}, {2, 0}},
        {"combining mark in column 0 has nothing to join", "\xCC\x81", {"", "", "", ""}, {0, 0}},
        {"combining mark after a pending wrap joins the last cell", "012345678e\xCC\x81",
         {"012345678e\xCC\x81", "", "", ""}, {9, 0}, true},
        {"line feed keeps the column", "ab\ncd", {"ab", "  cd", "", ""}, {4, 1}},
        {"tab stops every 8 columns, last column at most", "a\tb\tc", {"a       bc", "", "", ""}, {9, 0}, true},
        {"backspace stops at column 0", "\b\bab", {"ab", "", "", ""}, {2, 0}},
        {"line drawing set", "\x1b(0lqk\x1b(Bq", {"\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90q", "", "", ""}, {4, 0}},
        {"line drawing leaves b to i as they are", "\x1b(0bi`~", {"bi\xE2\x97\x86\xC2\xB7", "", "", ""}, {4, 0}},
    };
    for (const auto& c : cases) {
        // A new screen for each case keeps modes apart: the last row, for one, ends with the line
        // drawing set still on.
        auto s = screenAfter(c.input);
        EXPECT_EQ(s.screenText(), c.text) << c.name;
        EXPECT_EQ(s.cursor(), c.cursor) << c.name;
        EXPECT_EQ(s.pendingWrap(), c.pendingWrap) << c.name;
    }
}

TEST(TerminalScreen, wrappingMarksTheLineAndAutowrapOffOverwrites) {
    std::string eighty(80, 'a');
    TerminalScreen s(TerminalSize(80, 24));
    s.feed(eighty);
    EXPECT_EQ(s.cursor(), TerminalPosition(79, 0));
    EXPECT_TRUE(s.pendingWrap());
    // The flag goes on the line being left, not on the one the text continues on, and it is set
    // when the wrap happens, not when the line fills up.
    s.feed("b");
    EXPECT_TRUE(s.lines()[0].wrapped);
    EXPECT_EQ(s.lines()[1].text(), "b");
    EXPECT_EQ(s.cursor(), TerminalPosition(1, 1));

    TerminalScreen off(TerminalSize(80, 24));
    // Autowrap must be off before the text arrives. The 81st character then replaces the one in
    // column 79, leaving 79 a's and the b.
    off.feed("\x1b[?7l" + eighty + "b");
    EXPECT_EQ(off.lines()[0].text(), std::string(79, 'a') + "b");
    EXPECT_FALSE(off.lines()[0].wrapped);
    EXPECT_EQ(off.cursor(), TerminalPosition(79, 0));
    // A wide character at the end with autowrap off takes the last two columns.
    off.feed("\xE4\xB8\xAD");
    // The b and the last a both give way, since the character needs columns 78 and 79, so 78 a's
    // remain.
    EXPECT_EQ(off.lines()[0].text(), std::string(78, 'a') + "\xE4\xB8\xAD");
}

TEST(TerminalScreen, writtenCellsCarryTheStyleAndWideHalves) {
    auto s = screenAfter("\x1b[1;31m\xE4\xB8\xAD");
    TerminalStyle red(TerminalColor::palette(1), TerminalColor::standard());
    red.bold = true;
    // The left half carries the text and the wide flag. The right half has empty text and no flag
    // but the same style, so the colours cover both columns.
    EXPECT_EQ(cellAt(s, 0, 0), TerminalCell("\xE4\xB8\xAD", red, true));
    EXPECT_EQ(cellAt(s, 1, 0), TerminalCell("", red, false));
    EXPECT_EQ(s.lastPrinted(), U'\u4E2D');
}

TEST(TerminalScreen, wideCharacterOnOneColumnScreenStaysConsistent) {
    // The literal is split before the a because a hex escape takes in every hex digit that follows
    // it; joined, \xAD would swallow the a.
    auto s = screenAfter("\xE4\xB8\xAD\xE4\xB8\xAD" "a", 1, 3);
    // With one column there is no room for a right half, so the character is stored as a narrow
    // cell. A wide flag here would point at a neighbour that doesn't exist.
    for (const auto& line : s.lines()) {
        ASSERT_EQ(line.cells.size(), 1u);
        EXPECT_FALSE(line.cells[0].wide);
    }
    EXPECT_EQ(s.screenText(), (Lines{"\xE4\xB8\xAD", "\xE4\xB8\xAD", "a"}));
}

TEST(TerminalScreen, insertModePushesTheLineRight) {
    // X and Y push the text to "XYabcdef"; with insert mode off again, Z overwrites the a in
    // column 2.
    auto s = screenAfter("abcdef\r\x1b[4hXY\x1b[4lZ");
    EXPECT_EQ(s.lines()[0].text(), "XYZbcdef");
    auto full = screenAfter("0123456789\r\x1b[4hX");
    // A full line has nowhere to push its last character, so the 9 is lost and does not wrap.
    EXPECT_EQ(full.lines()[0].text(), "X012345678");
}

TEST(TerminalScreen, scrollingFillsTheScrollBack) {
    auto s = screenAfter("1\r\n2\r\n3\r\n4\r\n5\r\n6", 10, 4);
    // Six lines on four rows scroll twice, and the lines that leave are kept oldest first.
    EXPECT_EQ(s.screenText(), (Lines{"3", "4", "5", "6"}));
    ASSERT_EQ(s.scrollback().size(), 2u);
    EXPECT_EQ(s.scrollback()[0].text(), "1");
    EXPECT_EQ(s.scrollback()[1].text(), "2");
    EXPECT_EQ(s.lineCount(), 6);
    // Line numbers run through the scroll-back first and then the screen: 0 and 1 are kept lines,
    // 2 to 5 the visible rows.
    EXPECT_EQ(s.line(0).text(), "1");
    EXPECT_EQ(s.line(5).text(), "6");

    TerminalScreen limited(TerminalSize(10, 2));
    limited.setScrollbackLimit(2);
    limited.feed("a\r\nb\r\nc\r\nd\r\ne");
    // Five lines on two rows push out a, b and c; the limit of 2 then drops a, the oldest.
    ASSERT_EQ(limited.scrollback().size(), 2u);
    EXPECT_EQ(limited.scrollback()[0].text(), "b");
    EXPECT_EQ(limited.scrollback()[1].text(), "c");

    TerminalScreen none(TerminalSize(10, 2));
    // A limit of zero keeps nothing, yet the screen itself still scrolls.
    none.setScrollbackLimit(0);
    none.feed("a\r\nb\r\nc\r\nd");
    EXPECT_TRUE(none.scrollback().empty());
    EXPECT_EQ(none.screenText(), (Lines{"c", "d"}));
}

TEST(TerminalScreen, wrappedFlagTravelsIntoTheScrollBack) {
    // Twelve characters fill row 0 and put "ab" on row 1. The first line feed reaches the last
    // row, the other two scroll once each, so the wrapped line and the unwrapped "ab" leave in
    // that order.
    auto s = screenAfter("0123456789ab\r\n\n\n", 10, 3);
    ASSERT_EQ(s.scrollback().size(), 2u);
    EXPECT_TRUE(s.scrollback()[0].wrapped);
    EXPECT_FALSE(s.scrollback()[1].wrapped);
}

TEST(TerminalScreen, regionAndAlternateScreenDiscardScrolledLines) {
    // Region rows 2..3 of 4: the line leaving the region is gone, the rest stays put.
    auto s = screenAfter("a\r\nb\r\nc\r\nd\x1b[2;3r\x1b[3H\nX", 10, 4);
    // The cursor goes to row 2, the bottom of the region, so the line feed scrolls rows 1 and 2
    // alone: b drops out, c moves up, and X lands on the freed row.
    EXPECT_EQ(s.screenText(), (Lines{"a", "c", "X", "d"}));
    EXPECT_TRUE(s.scrollback().empty());

    auto alt = screenAfter("\x1b[?1049h" "1\r\n2\r\n3\r\n4\r\n5", 10, 2);
    EXPECT_TRUE(alt.scrollback().empty());
    EXPECT_EQ(alt.screenText(), (Lines{"4", "5"}));
}

TEST(TerminalScreen, erasedCellsTakeTheBackground) {
    auto s = screenAfter("abcdef\x1b[41;32m\x1b[2K");
    // Checks the cells past "abcdef" too, which were never written; the active green foreground
    // must not show up in them.
    for (const auto& cell : s.lines()[0].cells) EXPECT_EQ(cell, erase(TerminalColor::palette(1)));
}

TEST(TerminalScreen, eraseTable) {
    // Four lines "aaaa".."dddd", cursor moved to column 1 of row 1 (at the "b" line) before the erase.
    const std::string start = "aaaa\r\nbbbb\r\ncccc\r\ndddd\x1b[2;2H";
    // Character erases include the cell under the cursor: erasing to the start of "bbbb" at column
    // 1 clears columns 0 and 1. Counts that are too large stop at the line's end. Inserting or
    // deleting lines moves the cursor to column 0, but when the cursor is outside the region the
    // command does nothing, not even that.
    const ScreenCase cases[] = {
        {"line to end", start + "\x1b[K", {"aaaa", "b", "cccc", "dddd"}, {1, 1}},
        {"line to start", start + "\x1b[1K", {"aaaa", "  bb", "cccc", "dddd"}, {1, 1}},
        {"whole line", start + "\x1b[2K", {"aaaa", "", "cccc", "dddd"}, {1, 1}},
        {"display below", start + "\x1b[J", {"aaaa", "b", "", ""}, {1, 1}},
        {"display above", start + "\x1b[1J", {"", "  bb", "cccc", "dddd"}, {1, 1}},
        {"whole display", start + "\x1b[2J", {"", "", "", ""}, {1, 1}},
        {"unknown display mode", start + "\x1b[9J", {"aaaa", "bbbb", "cccc", "dddd"}, {1, 1}},
        {"erase characters", start + "\x1b[2X", {"aaaa", "b  b", "cccc", "dddd"}, {1, 1}},
        {"erase characters past the end", start + "\x1b[99X", {"aaaa", "b", "cccc", "dddd"}, {1, 1}},
        {"delete characters", start + "\x1b[2P", {"aaaa", "bb", "cccc", "dddd"}, {1, 1}},
        {"insert characters", start + "\x1b[2@", {"aaaa", "b  bbb", "cccc", "dddd"}, {1, 1}},
        {"insert lines", start + "\x1b[L", {"aaaa", "", "bbbb", "cccc"}, {0, 1}},
        {"delete lines", start + "\x1b[2M", {"aaaa", "dddd", "", ""}, {0, 1}},
        {"delete lines outside the region do nothing", start + "\x1b[3;4r\x1b[2;2H\x1b[M",
         {"aaaa", "bbbb", "cccc", "dddd"}, {1, 1}},
        {"scroll up", start + "\x1b[2S", {"cccc", "dddd", "", ""}, {1, 1}},
        {"scroll down", start + "\x1b[T", {"", "aaaa", "bbbb", "cccc"}, {1, 1}},
        {"reverse index at the top scrolls down", "aaaa\x1b[H\x1bM", {"", "aaaa", "", ""}, {0, 0}},
    };
    for (const auto& c : cases) {
        // Six columns leave just enough room for the insert case, four letters and two new spaces.
        auto s = screenAfter(c.input, 6, 4);
        EXPECT_EQ(s.screenText(), c.text) << c.name;
        EXPECT_EQ(s.cursor(), c.cursor) << c.name;
    }
}

TEST(TerminalScreen, eraseInDisplayLeavesOrEmptiesTheScrollBack) {
    auto s = screenAfter("1\r\n2\r\n3", 10, 2);
    ASSERT_EQ(s.scrollback().size(), 1u);
    s.feed("\x1b[2J");
    EXPECT_EQ(s.scrollback().size(), 1u);
    EXPECT_EQ(s.screenText(), (Lines{"", ""}));
    // Clearing the display left the cursor at (1, 1), after the 3, so X appears in column 1. Mode
    // 3 then empties the scroll-back and leaves the X on the screen.
    s.feed("X\x1b[3J");
    EXPECT_TRUE(s.scrollback().empty());
    EXPECT_EQ(s.screenText(), (Lines{"", " X"}));
}

TEST(TerminalScreen, saveAndRestoreCursor) {
    // Saved at column 2 in red, then the style is reset and the cursor moved to (4, 2). The
    // restore brings back both parts, so x follows "ab" in red.
    auto s = screenAfter("ab\x1b[31m\x1b" "7\x1b[0m\x1b[3;5H\x1b" "8x");
    EXPECT_EQ(s.lines()[0].text(), "abx");
    EXPECT_EQ(cellAt(s, 2, 0).style.foreground, TerminalColor::palette(1));

    // Nothing saved: home, style kept.
    auto home = screenAfter("\x1b[32m\x1b[3;3H\x1b[u");
    EXPECT_EQ(home.cursor(), TerminalPosition(0, 0));
    EXPECT_EQ(home.style().foreground, TerminalColor::palette(2));

    // A saved position beyond a smaller screen is clamped on restore.
    TerminalScreen shrink(TerminalSize(10, 10));
    shrink.feed("\x1b[9;9H\x1b[s");
    shrink.resize(TerminalSize(5, 5));
    shrink.feed("\x1b[u");
    // The saved place was (8, 8); the last cell of a 5 by 5 screen is (4, 4).
    EXPECT_EQ(shrink.cursor(), TerminalPosition(4, 4));
}

TEST(TerminalScreen, alternateScreenKeepsTheMainOne) {
    auto s = screenAfter("main\r\ntext\x1b[?1049h");
    EXPECT_TRUE(s.usingAlternateScreen());
    EXPECT_EQ(s.screenText(), (Lines{"", "", "", ""}));
    // Switching shows a blank screen but leaves the cursor where it was.
    EXPECT_EQ(s.cursor(), TerminalPosition(4, 1));
    s.feed("\x1b[Hfull screen");
    s.feed("\x1b[?1049h");  // already on: nothing switched
    // Eleven characters on ten columns: the last n wraps to row 1. A repeated switch that cleared
    // the screen would empty this row.
    EXPECT_EQ(s.lines()[0].text(), "full scree");
    s.feed("\x1b[?1049l");
    EXPECT_FALSE(s.usingAlternateScreen());
    EXPECT_EQ(s.screenText(), (Lines{"main", "text", "", ""}));
    EXPECT_EQ(s.cursor(), TerminalPosition(4, 1));

    // 47 keeps the cursor of the main screen without saving it.
    auto plain = screenAfter("ab\x1b[?47h\x1b[3;3H\x1b[?47l");
    EXPECT_EQ(plain.cursor(), TerminalPosition(2, 0));
    EXPECT_EQ(plain.lines()[0].text(), "ab");
}

TEST(TerminalScreen, fullResetKeepsOnlyTheScrollBack) {
    TerminalScreen s(TerminalSize(10, 2));
    s.setScrollbackLimit(10);
    // Gives the reset something to undo in each area: one line scrolled off, a title, a queued
    // status reply, a hidden cursor, a colour and the alternate screen.
    s.feed("1\r\n2\r\n3\x1b]2;t\x07\x1b[5n\x1b[?25l\x1b[31m\x1b[?1049h");
    s.feed("\x1b" "c");
    EXPECT_EQ(s.scrollback().size(), 1u);
    // The limit of 10 set above falls back to the default, while the line already kept stays.
    EXPECT_EQ(s.scrollbackLimit(), 5000);
    // The reply was queued before the reset and not yet taken, so the reset must have dropped it.
    EXPECT_TRUE(s.takeReplies().empty());
    EXPECT_FALSE(s.title());
    EXPECT_TRUE(s.cursorVisible());
    EXPECT_FALSE(s.usingAlternateScreen());
    EXPECT_EQ(s.style(), TerminalStyle::plain());
    EXPECT_EQ(s.screenText(), (Lines{"", ""}));
    EXPECT_EQ(s.cursor(), TerminalPosition(0, 0));
}

TEST(TerminalScreen, resizeCutsAndPadsWithoutRewrapping) {
    TerminalScreen s(TerminalSize(80, 4));
    s.feed(std::string(39, 'a') + "\xE4\xB8\xAD" + "b");
    s.resize(TerminalSize(40, 4));
    EXPECT_EQ(s.lines()[0].cells.size(), 40u);
    // The wide character held columns 39 and 40. The cut at 40 removes its right half, so the left
    // half is blanked instead of staying as half a character.
    EXPECT_EQ(s.lines()[0].cells[39], TerminalCell::blank());
    EXPECT_EQ(s.lines()[0].text(), std::string(39, 'a'));
    // The cursor stood at column 42 and is pulled back to the last column.
    EXPECT_EQ(s.cursor(), TerminalPosition(39, 0));
    s.resize(TerminalSize(50, 4));
    EXPECT_EQ(s.lines()[0].cells.size(), 50u);
    EXPECT_EQ(s.lines()[0].cells[49], TerminalCell::blank());
}

TEST(TerminalScreen, resizeToFewerRowsDropsEmptyLinesBelowTheCursorFirst) {
    // Cursor on row 1 with two empty lines below: they go first, nothing reaches the scroll-back.
    auto s = screenAfter("a\r\nb", 10, 4);
    s.resize(TerminalSize(10, 2));
    EXPECT_EQ(s.screenText(), (Lines{"a", "b"}));
    EXPECT_TRUE(s.scrollback().empty());
    EXPECT_EQ(s.cursor(), TerminalPosition(1, 1));

    // Cursor on the last row: the top lines move into the scroll-back and the cursor goes up.
    auto t = screenAfter("a\r\nb\r\nc\r\nd", 10, 4);
    t.resize(TerminalSize(10, 2));
    // No empty rows lie below the cursor, so 4 - 2 = 2 lines go off the top and the cursor's row
    // falls from 3 to 1.
    EXPECT_EQ(t.screenText(), (Lines{"c", "d"}));
    ASSERT_EQ(t.scrollback().size(), 2u);
    EXPECT_EQ(t.scrollback()[0].text(), "a");
    EXPECT_EQ(t.cursor(), TerminalPosition(1, 1));

    // Margins are reset, and more rows pad with blank lines.
    t.feed("\x1b[1;1r");
    // Growing adds rows at the bottom; a and b stay in the scroll-back and do not come back.
    t.resize(TerminalSize(10, 5));
    EXPECT_EQ(t.top(), 0);
    EXPECT_EQ(t.bottom(), 4);
    EXPECT_EQ(t.screenText(), (Lines{"c", "d", "", "", ""}));
}

TEST(TerminalScreen, resizeOnTheAlternateScreenSendsOnlyMainLinesToScrollBack) {
    auto s = screenAfter("a\r\nb\r\nc\r\nd\x1b[?1049h\x1b[Hw\r\nx\r\ny\r\nz", 10, 4);
    // Both screens are cut although one is showing. Lines w and x of the alternate screen are
    // dropped, while a and b of the hidden main screen go to the scroll-back.
    s.resize(TerminalSize(10, 2));
    EXPECT_EQ(s.screenText(), (Lines{"y", "z"}));
    ASSERT_EQ(s.scrollback().size(), 2u);
    EXPECT_EQ(s.scrollback()[1].text(), "b");
    s.feed("\x1b[?1049l");
    EXPECT_EQ(s.screenText(), (Lines{"c", "d"}));
}

TEST(TerminalScreen, resizeTrimsScrollBackAndSameSizeDoesNothing) {
    TerminalScreen s(TerminalSize(10, 4));
    s.feed("a\r\nb\r\nc\r\nd");
    s.setScrollbackLimit(1);
    s.resize(TerminalSize(10, 4));
    EXPECT_TRUE(s.scrollback().empty());
    // Three lines leave the top at once, and the limit of 1 keeps the newest, c.
    s.resize(TerminalSize(10, 1));
    ASSERT_EQ(s.scrollback().size(), 1u);
    EXPECT_EQ(s.scrollback()[0].text(), "c");
}

}  // namespace
}  // namespace velto::kit

namespace velto::kit {
namespace {

TEST(TerminalScreen, endlessCombiningMarksStopAtTheCellsCapacity) {
    std::string marks;
    for (int i = 0; i < 10000; ++i) marks += "\xCC\x81";
    TerminalScreen s(TerminalSize(10, 2));
    s.feed("e" + marks + "x");
    const auto& cell = s.lines()[0].cells[0];
    EXPECT_LE(cell.text.size(), TerminalCellText::capacity);
    EXPECT_EQ(cell.text.view().substr(0, 3), "e\xCC\x81");
    // The e is one byte and a mark two, so an odd size shows that no mark was cut in half.
    EXPECT_EQ(cell.text.size() % 2, 1u);  // whole marks only
    // Marks that no longer fit are dropped without moving the cursor, so x still goes into column
    // 1.
    EXPECT_EQ(s.lines()[0].cells[1].text, "x");
}

TEST(TerminalValues, cellTextCutsAtAWholeCharacter) {
    TerminalCellText t(std::string(14, 'a') + "\xE2\x82\xAC");
    // Fourteen bytes and the three of the last character are more than a cell holds. The cut falls
    // before that character, not inside it at 15 or 16.
    EXPECT_EQ(t.view(), std::string(14, 'a'));
    EXPECT_EQ(TerminalCellText("\xE4\xB8\xAD"), "\xE4\xB8\xAD");
}

}  // namespace
}  // namespace velto::kit
