#pragma once
// The model of a character terminal: styled cells, a cursor, a scrolling region, a scroll-back and an
// alternate screen. A program's output goes in through feed(); the escape-sequence parser inside
// turns it into the operations below, and answers to status queries wait in takeReplies().
// A plain value without locks: its owner uses it from one thread at a time.

#include "VeltoKit/terminal/TerminalCell.h"
#include "VeltoKit/terminal/TerminalColor.h"
#include "VeltoKit/terminal/TerminalLine.h"
#include "VeltoKit/terminal/TerminalPosition.h"
#include "VeltoKit/terminal/TerminalSize.h"
#include "VeltoKit/terminal/TerminalStyle.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto::kit {

class TerminalScreen {
public:
    explicit TerminalScreen(TerminalSize size);

    const TerminalSize& size() const { return size_; }
    const std::vector<TerminalLine>& lines() const { return lines_; }
    const std::deque<TerminalLine>& scrollback() const { return scrollback_; }
    std::ptrdiff_t scrollbackLimit() const { return scrollbackLimit_; }
    // A lower limit takes effect at the next scroll or resize; must not be negative.
    void setScrollbackLimit(std::ptrdiff_t limit) { scrollbackLimit_ = limit; }
    const TerminalPosition& cursor() const { return cursor_; }
    bool cursorVisible() const { return cursorVisible_; }
    bool applicationCursorKeys() const { return applicationCursorKeys_; }
    bool bracketedPaste() const { return bracketedPaste_; }
    const std::optional<std::string>& title() const { return title_; }

    // What the parser has set up for the characters to come.
    const TerminalStyle& style() const { return style_; }
    bool pendingWrap() const { return pendingWrap_; }
    bool autowrap() const { return autowrap_; }
    bool insertMode() const { return insertMode_; }
    bool lineDrawing() const { return lineDrawing_; }
    std::ptrdiff_t top() const { return top_; }
    std::ptrdiff_t bottom() const { return bottom_; }
    std::optional<char32_t> lastPrinted() const { return lastPrinted_; }

    bool usingAlternateScreen() const { return mainScreen_.has_value(); }
    // Scroll-back lines plus visible lines.
    std::ptrdiff_t lineCount() const;
    // Counted over scroll-back (oldest first) and visible lines together; index < lineCount().
    const TerminalLine& line(std::ptrdiff_t index) const;
    // The text of each visible line, top to bottom.
    std::vector<std::string> screenText() const;

    // Answers to status queries, for the program; empties them.
    std::vector<std::uint8_t> takeReplies();

    void feed(std::span<const std::uint8_t> bytes);
    void feed(std::string_view bytes);

    void resize(TerminalSize size);

    // Cells a scalar takes: 0 (combining, format), 1 or 2 (East Asian wide, emoji).
    static int cellWidth(char32_t scalar);

private:
    enum class State : std::uint8_t {
        ground,
        escape,
        escapeThen,
        csi,
        osc,
        oscEscape,
        ignoredString,
        ignoredStringEscape,
    };

    struct SavedCursor {
        TerminalPosition position;
        TerminalStyle style;
        bool pendingWrap = false;
    };
    struct MainScreen {
        std::vector<TerminalLine> lines;
        TerminalPosition cursor;
    };
    struct CsiParams;

    // Screen operations, driven by the parser.
    TerminalCell eraseCell() const;
    void blankLine(TerminalLine& line) const;
    void plainBlankLine(TerminalLine& line) const;
    void put(char32_t scalar);
    void putAscii(const std::uint8_t* begin, const std::uint8_t* end);
    void clearWideHalves(std::ptrdiff_t row, std::ptrdiff_t column, std::ptrdiff_t width);
    void lineFeed();
    void reverseLineFeed();
    void scrollUp(std::ptrdiff_t n);
    void scrollDown(std::ptrdiff_t n);
    void insertLines(std::ptrdiff_t n);
    void deleteLines(std::ptrdiff_t n);
    void insertCells(std::ptrdiff_t n);
    void deleteCells(std::ptrdiff_t n);
    void eraseCells(std::ptrdiff_t n);
    void eraseInLine(std::int64_t mode);
    void eraseInDisplay(std::int64_t mode);
    void tabForward(std::ptrdiff_t n);
    void tabBackward(std::ptrdiff_t n);
    void saveCursor();
    void restoreCursor();
    void setAlternateScreen(bool on, bool withCursor);
    void fullReset();
    void pushToScrollback(TerminalLine& slot);
    void trimScrollback();
    void refit(std::vector<TerminalLine>& lines, TerminalPosition& cursor, bool toScrollback, TerminalSize size);
    void clampCursor();

    // The parser.
    void handle(std::uint8_t byte);
    void execute(std::uint8_t byte);
    void printByte(std::uint8_t byte);
    void escapeByte(std::uint8_t byte);
    void finishOsc();
    void dispatchCSI(std::uint8_t final);
    void applySGR(const CsiParams& params);
    void setPrivateModes(const CsiParams& params, bool on);
    void setMargins(const CsiParams& params);
    void reply(std::string_view bytes);
    void appendSequence(std::uint8_t byte);

    TerminalSize size_;
    std::vector<TerminalLine> lines_;
    std::deque<TerminalLine> scrollback_;
    std::ptrdiff_t scrollbackLimit_ = 5000;
    TerminalPosition cursor_;
    bool cursorVisible_ = true;
    bool applicationCursorKeys_ = false;
    bool bracketedPaste_ = false;
    std::optional<std::string> title_;
    TerminalStyle style_ = TerminalStyle::plain();
    bool pendingWrap_ = false;
    bool autowrap_ = true;
    bool insertMode_ = false;
    bool lineDrawing_ = false;
    std::ptrdiff_t top_ = 0;
    std::ptrdiff_t bottom_ = 0;
    std::optional<SavedCursor> savedCursor_;
    std::optional<MainScreen> mainScreen_;
    std::vector<std::uint8_t> replies_;
    std::optional<char32_t> lastPrinted_;
    State state_ = State::ground;
    std::uint8_t escapeIntermediate_ = 0;  // the byte that escapeThen waits with
    std::string sequence_;
    bool sequenceTooLong_ = false;  // a sequence past its cap is dropped whole when it ends
    std::array<std::uint8_t, 4> utf8_{};
    std::ptrdiff_t utf8Count_ = 0;
    std::ptrdiff_t utf8Needed_ = 0;
};

}  // namespace velto::kit
