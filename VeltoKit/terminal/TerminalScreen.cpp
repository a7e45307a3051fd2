/*
 * Keeps a terminal's grid of cells, its cursor and its scroll-back, and carries out the edits made
 * to them. Characters enter through put or putAscii, which write at the cursor and may wrap, and
 * so scroll, through lineFeed. The edits share lines_, cursor_, the scroll region from top_ to
 * bottom_, and pendingWrap_: the cursor then rests on the last column, already written, until the
 * next character. While the alternate screen is shown, mainScreen_ holds the main lines and lines_
 * the alternate ones. Lines reach the scroll-back only from the main screen, when the whole of it
 * scrolls or a resize cuts rows off its top.
 */
#include "VeltoKit/terminal/TerminalScreen.h"

#include "VeltoKit/terminal/Utf8.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cassert>

namespace velto::kit {

namespace {

// Both ends are included. cellWidth searches the table by halves, so its ranges must stay in
// ascending order and must not overlap.
struct Range {
    char32_t first;
    char32_t last;
};

// East Asian wide characters and the emoji drawn two cells wide.
constexpr Range kWideRanges[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E},
    {0x1F191, 0x1F19A}, {0x1F200, 0x1F251}, {0x1F300, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C},
    {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4},
    {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E},
    {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F},
    {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF},
    {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A},
    {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};
static_assert(std::size(kWideRanges) == 85);

// DEC special graphics, from the grave accent (0x60) to the tilde (0x7E); 0 draws the character itself.
constexpr char32_t kLineDrawing[] = {
    0x25C6, 0x2592, 0,      0,      0,      0,      0x00B0, 0x00B1, 0,      0,      0x2518, 0x2510,
    0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524, 0x2534, 0x252C,
    0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,
};
static_assert(std::size(kLineDrawing) == 0x7F - 0x60);

char32_t lineDrawingMap(char32_t scalar) {
    if (scalar < 0x60 || scalar > 0x7E) return scalar;
    // For example 0x71 reads entry 17 and becomes 0x2500, a horizontal line, while 0x62 reads a 0
    // and stays as it is.
    char32_t drawn = kLineDrawing[scalar - 0x60];
    return drawn ? drawn : scalar;
}

}  // namespace

// Gives 0 for scalars that join the character before them, 2 for the wide ranges and 1 for
// everything else.
int TerminalScreen::cellWidth(char32_t scalar) {
    // Spares Latin text the Unicode lookup; it also means that U+00AD, a format character, takes
    // one cell here.
    if (scalar < 0x300) return 1;
    switch (u_charType(static_cast<UChar32>(scalar))) {
        case U_NON_SPACING_MARK:
        case U_ENCLOSING_MARK:
        case U_FORMAT_CHAR:
            return 0;
        default:
            break;
    }
    if (scalar == 0x200B || (scalar >= 0xFE00 && scalar <= 0xFE0F)) return 0;
    if (scalar < kWideRanges[0].first) return 1;
    // Finds the first range that starts after the scalar, so only the one before it can hold it.
    // For 0x4E2D that is 0x4E00-0x9FFF, giving 2; 0x231C lies past the end of 0x231A-0x231B,
    // giving 1.
    auto it = std::upper_bound(std::begin(kWideRanges), std::end(kWideRanges), scalar,
                               [](char32_t s, const Range& r) { return s < r.first; });
    if (it != std::begin(kWideRanges) && scalar <= std::prev(it)->last) return 2;
    return 1;
}

// size_ has to be set before the body runs, because plainBlankLine takes the width from it.
TerminalScreen::TerminalScreen(TerminalSize size) : size_(size), bottom_(size.rows - 1) {
    lines_.resize(static_cast<std::size_t>(size.rows));
    for (auto& line : lines_) plainBlankLine(line);
}

std::ptrdiff_t TerminalScreen::lineCount() const {
    return static_cast<std::ptrdiff_t>(scrollback_.size() + lines_.size());
}

// Counts from the oldest scroll-back line: with 100 lines kept, index 99 is the newest of them and
// index 100 the top row of the screen.
const TerminalLine& TerminalScreen::line(std::ptrdiff_t index) const {
    assert(index >= 0 && index < lineCount());
    auto kept = static_cast<std::ptrdiff_t>(scrollback_.size());
    return index < kept ? scrollback_[static_cast<std::size_t>(index)]
                        : lines_[static_cast<std::size_t>(index - kept)];
}

std::vector<std::string> TerminalScreen::screenText() const {
    std::vector<std::string> out;
    out.reserve(lines_.size());
    for (const auto& line : lines_) out.push_back(line.text());
    return out;
}

// The swap leaves replies_ empty, so each reply is handed out once.
std::vector<std::uint8_t> TerminalScreen::takeReplies() {
    std::vector<std::uint8_t> out;
    out.swap(replies_);
    return out;
}

// Erased cells keep the current background but no other part of the style, so clearing under a
// coloured background paints that colour.
TerminalCell TerminalScreen::eraseCell() const {
    return TerminalCell(" ", TerminalStyle(TerminalColor::standard(), style_.background), false);
}

void TerminalScreen::blankLine(TerminalLine& line) const {
    line.cells.assign(static_cast<std::size_t>(size_.columns), eraseCell());
    line.wrapped = false;
}

// Ignores the current style, unlike blankLine; used for the rows of a fresh screen.
void TerminalScreen::plainBlankLine(TerminalLine& line) const {
    line.cells.assign(static_cast<std::size_t>(size_.columns), TerminalCell::blank());
    line.wrapped = false;
}

void TerminalScreen::clampCursor() {
    cursor_.row = std::clamp<std::ptrdiff_t>(cursor_.row, 0, size_.rows - 1);
    cursor_.column = std::clamp<std::ptrdiff_t>(cursor_.column, 0, size_.columns - 1);
}

// Writes one scalar at the cursor. The order matters: wrapping settles the row, insert mode then
// makes room, and split wide characters are cleared before the new cells are filled.
void TerminalScreen::put(char32_t scalar) {
    if (lineDrawing_) scalar = lineDrawingMap(scalar);
    std::ptrdiff_t width = cellWidth(scalar);
    const std::ptrdiff_t columns = size_.columns;

    if (width == 0) {
        // A zero-width scalar joins the last written cell: the cursor's own while a wrap is
        // pending, else the one to its left. At column 0 with no wrap pending there is none, and
        // the scalar is dropped.
        std::ptrdiff_t column = pendingWrap_ ? cursor_.column : cursor_.column - 1;
        if (column < 0) return;
        auto& cells = lines_[static_cast<std::size_t>(cursor_.row)].cells;
        // An empty cell is the right half of a wide character; the text belongs to the left half.
        if (column > 0 && cells[static_cast<std::size_t>(column)].text.empty()) --column;
        char bytes[4];
        cells[static_cast<std::size_t>(column)].text.append(std::string_view(bytes, encodeUtf8(scalar, bytes)));
        return;
    }
    // A one-column screen has no room for both halves; the character then takes one cell.
    if (width > columns) width = 1;

    lastPrinted_ = scalar;
    // A wide character also wraps when only one column is left: at column 79 of 80, 79 + 2 is more
    // than 80.
    if (pendingWrap_ || cursor_.column + width > columns) {
        if (autowrap_) {
            // Marked before lineFeed, which may move this line into the scroll-back; the mark has
            // to travel with it.
            lines_[static_cast<std::size_t>(cursor_.row)].wrapped = true;
            cursor_.column = 0;
            pendingWrap_ = false;
            lineFeed();
        } else {
            // Without autowrap the row's last cells are overwritten again and again.
            cursor_.column = columns - width;
        }
        pendingWrap_ = false;
    }
    if (insertMode_) insertCells(width);
    clearWideHalves(cursor_.row, cursor_.column, width);

    auto& cells = lines_[static_cast<std::size_t>(cursor_.row)].cells;
    auto& cell = cells[static_cast<std::size_t>(cursor_.column)];
    char bytes[4];
    cell.text.assign(std::string_view(bytes, encodeUtf8(scalar, bytes)));
    cell.style = style_;
    cell.wide = width == 2;
    if (width == 2) {
        auto& right = cells[static_cast<std::size_t>(cursor_.column + 1)];
        right.text.clear();
        right.style = style_;
        right.wide = false;
    }
    if (cursor_.column + width < columns) {
        cursor_.column += width;
    } else {
        // The cursor stays on the last column instead of leaving the grid; the wrap waits for the
        // next character, so a line that is exactly full causes no empty row.
        cursor_.column = columns - 1;
        pendingWrap_ = true;
    }
}

// Printable ASCII straight into the cells; anything that needs more care goes through put().
void TerminalScreen::putAscii(const std::uint8_t* p, const std::uint8_t* end) {
    // Mapped characters and shifted cells need put for every byte.
    if (lineDrawing_ || insertMode_) {
        while (p < end) put(*p++);
        return;
    }
    const std::ptrdiff_t columns = size_.columns;
    while (p < end) {
        // put does the wrap. The row's cells are looked up anew on each round, since that wrap may
        // scroll the lines.
        if (pendingWrap_) {
            put(*p++);
            continue;
        }
        auto* cells = lines_[static_cast<std::size_t>(cursor_.row)].cells.data();
        const std::ptrdiff_t column = cursor_.column;
        const std::ptrdiff_t n = std::min<std::ptrdiff_t>(end - p, columns - column);
        std::ptrdiff_t k = 0;
        for (; k < n; ++k) {
            auto& cell = cells[column + k];
            // Only a cell holding one byte can be overwritten without looking at its neighbours.
            // Either half of a wide character, or longer text, ends the run.
            if (cell.wide || cell.text.size() != 1) break;
            cell.text.assign(static_cast<char>(p[k]));
            cell.style = style_;
        }
        // Leaves the same state as put would. With "hello" at column 78 of 80, "he" fills the row
        // and sets the pending wrap, put carries the first "l" to the next row, and "lo" follows
        // in another run.
        if (k > 0) {
            lastPrinted_ = p[k - 1];
            if (column + k < columns) {
                cursor_.column = column + k;
            } else {
                cursor_.column = columns - 1;
                pendingWrap_ = true;
            }
            p += k;
        }
        // The cell that ended the run gets its character through put, and the fast path then
        // resumes after it.
        if (k < n) put(*p++);
    }
}

// Called before `width` cells are overwritten from `column`, so that no half of a wide character
// is left alone: writing on a right half blanks its left half, and writing on a left half blanks
// its right half.
void TerminalScreen::clearWideHalves(std::ptrdiff_t row, std::ptrdiff_t column, std::ptrdiff_t width) {
    auto& cells = lines_[static_cast<std::size_t>(row)].cells;
    if (column > 0 && cells[static_cast<std::size_t>(column)].text.empty() &&
        cells[static_cast<std::size_t>(column - 1)].wide) {
        cells[static_cast<std::size_t>(column - 1)] = eraseCell();
    }
    const std::ptrdiff_t last = column + width - 1;
    if (cells[static_cast<std::size_t>(last)].wide && last + 1 < size_.columns) {
        cells[static_cast<std::size_t>(last + 1)] = eraseCell();
    }
}

// Scrolls only on the region's bottom row. Below the region the cursor moves down to the last row
// and then stays: with bottom_ 9 on 24 rows, a feed on row 23 does nothing.
void TerminalScreen::lineFeed() {
    pendingWrap_ = false;
    if (cursor_.row == bottom_) {
        scrollUp(1);
    } else if (cursor_.row < size_.rows - 1) {
        ++cursor_.row;
    }
}

// The mirror of lineFeed: scrolls down on top_, and above the region stops at row 0.
void TerminalScreen::reverseLineFeed() {
    pendingWrap_ = false;
    if (cursor_.row == top_) {
        scrollDown(1);
    } else if (cursor_.row > 0) {
        --cursor_.row;
    }
}

void TerminalScreen::trimScrollback() {
    while (static_cast<std::ptrdiff_t>(scrollback_.size()) > scrollbackLimit_) scrollback_.pop_front();
}

// Moves the line into the scroll-back and leaves in its place the storage of a dropped line, if any.
void TerminalScreen::pushToScrollback(TerminalLine& slot) {
    // The new line is added before the size check, so with a limit of 0 it comes straight back as
    // the dropped one and nothing is kept.
    scrollback_.push_back(std::move(slot));
    slot = TerminalLine();
    if (static_cast<std::ptrdiff_t>(scrollback_.size()) > scrollbackLimit_) {
        slot = std::move(scrollback_.front());
        scrollback_.pop_front();
        trimScrollback();
    }
}

void TerminalScreen::scrollUp(std::ptrdiff_t n) {
    const std::ptrdiff_t count = std::min(n, bottom_ - top_ + 1);
    if (count <= 0) return;
    // Lines are kept only when the whole screen scrolls and the main screen is shown; a partial
    // region or the alternate screen drops them.
    const bool keep = top_ == 0 && bottom_ == size_.rows - 1 && !mainScreen_;
    auto first = lines_.begin() + top_;
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        auto& slot = first[i];
        if (keep) pushToScrollback(slot);
        blankLine(slot);
    }
    // The lines blanked at the top move to the bottom: A B C D scrolled by one is first blank B C
    // D, then B C D blank. Whole lines trade places, so no cells are copied.
    std::rotate(first, first + count, lines_.begin() + bottom_ + 1);
}

// Blanks the region's bottom lines and rotates them to its top; what they held is lost, never
// added to the scroll-back.
void TerminalScreen::scrollDown(std::ptrdiff_t n) {
    const std::ptrdiff_t count = std::min(n, bottom_ - top_ + 1);
    if (count <= 0) return;
    auto last = lines_.begin() + bottom_ + 1;
    for (std::ptrdiff_t i = 1; i <= count; ++i) blankLine(last[-i]);
    std::rotate(lines_.begin() + top_, last - count, last);
}

// Works like scrollDown on the part of the region from the cursor's row down. Outside the region
// nothing changes, not even the column.
void TerminalScreen::insertLines(std::ptrdiff_t n) {
    const std::ptrdiff_t row = cursor_.row;
    if (row < top_ || row > bottom_) return;
    // With the region ending on row 9 and the cursor on row 7, a request for 5 lines becomes 3.
    const std::ptrdiff_t count = std::min(n, bottom_ - row + 1);
    if (count > 0) {
        auto last = lines_.begin() + bottom_ + 1;
        for (std::ptrdiff_t i = 1; i <= count; ++i) blankLine(last[-i]);
        std::rotate(lines_.begin() + row, last - count, last);
    }
    cursor_.column = 0;
    pendingWrap_ = false;
}

// The counterpart of insertLines: lines below move up to the cursor's row and blanks enter at the
// region's bottom. Removed lines don't go to the scroll-back.
void TerminalScreen::deleteLines(std::ptrdiff_t n) {
    const std::ptrdiff_t row = cursor_.row;
    if (row < top_ || row > bottom_) return;
    const std::ptrdiff_t count = std::min(n, bottom_ - row + 1);
    if (count > 0) {
        auto first = lines_.begin() + row;
        for (std::ptrdiff_t i = 0; i < count; ++i) blankLine(first[i]);
        std::rotate(first, first + count, lines_.begin() + bottom_ + 1);
    }
    cursor_.column = 0;
    pendingWrap_ = false;
}

void TerminalScreen::insertCells(std::ptrdiff_t n) {
    const std::ptrdiff_t count = std::min(n, size_.columns - cursor_.column);
    if (count <= 0) return;
    auto& cells = lines_[static_cast<std::size_t>(cursor_.row)].cells;
    auto at = cells.begin() + cursor_.column;
    // Source and target overlap to the right, so the copy has to run from the end; cells pushed
    // past the last column are lost.
    std::move_backward(at, cells.end() - count, cells.end());
    std::fill(at, at + count, eraseCell());
}

void TerminalScreen::deleteCells(std::ptrdiff_t n) {
    const std::ptrdiff_t count = std::min(n, size_.columns - cursor_.column);
    if (count > 0) {
        auto& cells = lines_[static_cast<std::size_t>(cursor_.row)].cells;
        auto at = cells.begin() + cursor_.column;
        // The target lies left of the source here, so a forward move is right.
        std::move(at + count, cells.end(), at);
        std::fill(cells.end() - count, cells.end(), eraseCell());
    }
    pendingWrap_ = false;
}

void TerminalScreen::eraseCells(std::ptrdiff_t n) {
    // Limiting n to the width first keeps the sum from overflowing. At column 78 of 80, n = 5
    // gives 80 and then end 83, or here 83 directly, cut to 80 below: columns 78 and 79 are
    // erased.
    const std::ptrdiff_t end = cursor_.column + std::min(n, size_.columns);
    auto& cells = lines_[static_cast<std::size_t>(cursor_.row)].cells;
    std::fill(cells.begin() + cursor_.column, cells.begin() + std::min(end, size_.columns), eraseCell());
    pendingWrap_ = false;
}

// Mode 0 erases from the cursor to the end, 1 from the start through the cursor, and other values
// the whole line. The cursor doesn't move.
void TerminalScreen::eraseInLine(std::int64_t mode) {
    auto& line = lines_[static_cast<std::size_t>(cursor_.row)];
    const std::ptrdiff_t c = std::min(cursor_.column, size_.columns - 1);
    auto begin = line.cells.begin();
    if (mode == 0) {
        std::fill(begin + c, line.cells.end(), eraseCell());
    } else if (mode == 1) {
        std::fill(begin, begin + c + 1, eraseCell());
    } else {
        std::fill(begin, line.cells.end(), eraseCell());
    }
    // Mode 1 leaves the line's end in place, so its text may still continue on the next row; the
    // other modes erase that end.
    if (mode != 1) line.wrapped = false;
}

// Modes 0 and 1 treat the cursor's row through eraseInLine and blank the rows below or above it.
// Mode 2 blanks the screen without filling the scroll-back, 3 empties only the scroll-back, and
// others do nothing.
void TerminalScreen::eraseInDisplay(std::int64_t mode) {
    const auto row = static_cast<std::size_t>(cursor_.row);
    switch (mode) {
        case 0:
            eraseInLine(0);
            for (std::size_t r = row + 1; r < lines_.size(); ++r) blankLine(lines_[r]);
            break;
        case 1:
            eraseInLine(1);
            for (std::size_t r = 0; r < row; ++r) blankLine(lines_[r]);
            break;
        case 2:
            for (auto& line : lines_) blankLine(line);
            break;
        case 3:
            scrollback_.clear();
            break;
        default:
            break;
    }
}

void TerminalScreen::tabForward(std::ptrdiff_t n) {
    pendingWrap_ = false;
    // Past the width every step lands on the last column.
    for (std::ptrdiff_t i = 0; i < std::min(n, size_.columns); ++i) {
        // Stops lie every 8 columns: 3 goes to 8, 8 to 16, and 79 of 80 stays.
        cursor_.column = std::min(cursor_.column - cursor_.column % 8 + 8, size_.columns - 1);
    }
}

void TerminalScreen::tabBackward(std::ptrdiff_t n) {
    pendingWrap_ = false;
    for (std::ptrdiff_t i = 0; i < std::min(n, size_.columns); ++i) {
        // Goes to the nearest stop on the left: 9 gives 8 and 8 gives 0. At 0, -1 / 8 truncates to
        // 0, so the column never turns negative.
        cursor_.column = ((cursor_.column - 1) / 8) * 8;
    }
}

void TerminalScreen::saveCursor() {
    savedCursor_ = SavedCursor{cursor_, style_, pendingWrap_};
}

void TerminalScreen::restoreCursor() {
    // With nothing saved the cursor goes home and the style is left alone.
    if (!savedCursor_) {
        pendingWrap_ = false;
        cursor_ = TerminalPosition(0, 0);
        return;
    }
    // The screen may have shrunk since the save. The saved state is kept, so it can be restored
    // again.
    cursor_.column = std::min(savedCursor_->position.column, size_.columns - 1);
    cursor_.row = std::min(savedCursor_->position.row, size_.rows - 1);
    style_ = savedCursor_->style;
    pendingWrap_ = savedCursor_->pendingWrap;
}

// A repeated request changes no lines: switching on twice would otherwise replace the stored main
// screen with the alternate one.
void TerminalScreen::setAlternateScreen(bool on, bool withCursor) {
    if (on && !mainScreen_) {
        if (withCursor) saveCursor();
        mainScreen_ = MainScreen{std::move(lines_), cursor_};
        lines_ = std::vector<TerminalLine>(static_cast<std::size_t>(size_.rows));
        for (auto& line : lines_) plainBlankLine(line);
    } else if (!on && mainScreen_) {
        lines_ = std::move(mainScreen_->lines);
        cursor_ = mainScreen_->cursor;
        mainScreen_.reset();
        // Runs after the main cursor is back and overrides it, style included; a pending wrap it
        // restores is cleared below.
        if (withCursor) restoreCursor();
    }
    pendingWrap_ = false;
}

void TerminalScreen::fullReset() {
    // Taken out first, because assigning a new screen replaces the scroll-back along with the
    // rest.
    auto kept = std::move(scrollback_);
    *this = TerminalScreen(size_);
    scrollback_ = std::move(kept);
}

// Fits one set of lines and its cursor to a new size. Text is cut or padded, not wrapped anew, and
// lines already in the scroll-back keep their old width.
void TerminalScreen::refit(std::vector<TerminalLine>& lines, TerminalPosition& cursor, bool toScrollback,
                           TerminalSize size) {
    const auto columns = static_cast<std::size_t>(size.columns);
    const auto rows = static_cast<std::size_t>(size.rows);
    for (auto& line : lines) {
        if (line.cells.size() > columns) {
            line.cells.resize(columns);
            // The cut took away the right half of this character, so its left half can't stay.
            if (line.cells.back().wide) line.cells.back() = TerminalCell::blank();
        } else {
            line.cells.resize(columns, TerminalCell::blank());
        }
    }
    // Empty rows below the cursor go first, which saves text at the top. From 24 rows to 20 with
    // the cursor on row 21 and the last two rows empty, those two go, then two leave from the top
    // and the cursor lands on row 19.
    while (lines.size() > rows && static_cast<std::ptrdiff_t>(lines.size()) - 1 > cursor.row &&
           lines.back().text().empty()) {
        lines.pop_back();
    }
    if (lines.size() > rows) {
        const std::size_t surplus = lines.size() - rows;
        if (toScrollback) {
            for (std::size_t i = 0; i < surplus; ++i) scrollback_.push_back(std::move(lines[i]));
        }
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(surplus));
        cursor.row -= static_cast<std::ptrdiff_t>(surplus);
    }
    while (lines.size() < rows) {
        lines.emplace_back();
        lines.back().cells.assign(columns, TerminalCell::blank());
    }
    // The cursor's own row may have left at the top, making the row negative; it then becomes 0.
    cursor.row = std::min(size.rows - 1, std::max<std::ptrdiff_t>(0, cursor.row));
    cursor.column = std::min(size.columns - 1, cursor.column);
}

void TerminalScreen::resize(TerminalSize size) {
    if (size == size_) return;
    // The hidden main screen is fitted too, so that it matches when it returns; only its surplus
    // rows are kept, not the alternate screen's.
    if (mainScreen_) {
        refit(mainScreen_->lines, mainScreen_->cursor, true, size);
        refit(lines_, cursor_, false, size);
    } else {
        refit(lines_, cursor_, true, size);
    }
    // refit adds lines without checking the limit.
    trimScrollback();
    size_ = size;
    // The old scroll region may not fit the new height, so it becomes the whole screen again.
    top_ = 0;
    bottom_ = size.rows - 1;
    pendingWrap_ = false;
}

}  // namespace velto::kit
