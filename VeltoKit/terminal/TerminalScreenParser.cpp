// The escape-sequence parser half of TerminalScreen: bytes in, screen operations out.

#include "VeltoKit/terminal/TerminalScreen.h"

#include "VeltoKit/terminal/Utf8.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

namespace velto::kit {

namespace {

constexpr std::uint8_t ESC = 0x1B;
constexpr std::uint8_t BEL = 0x07;

// A program's output is untrusted: overlong sequences are dropped rather than collected without end.
constexpr std::size_t kCsiCap = 256;
constexpr std::size_t kOscCap = 4096;

// Counts and positions beyond any grid; keeps cursor arithmetic far from overflow.
constexpr std::int64_t kMaxCount = std::int64_t{1} << 31;

// DEL is counted with the control bytes, so it reaches execute(), which ignores it, instead of
// being printed or collected into a control sequence.
constexpr bool isC0(std::uint8_t b) { return b < 0x20 || b == 0x7F; }

// Clamps instead of letting the cast wrap: 300 becomes 255, not 44.
std::uint8_t colourByte(std::int64_t v) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255)); }

}  // namespace

// A control sequence read into its marker, intermediate flag and groups of sub-parameters.
struct TerminalScreen::CsiParams {
    // Can share the array with real values because read() never returns a negative number.
    static constexpr std::int64_t absent = -1;
    // A sequence holds at most kCsiCap bytes. If all 256 were separators they would delimit 257
    // pieces, hence the extra one. groupStart needs one entry more for the end mark behind the
    // last group.
    static constexpr std::size_t maxPieces = kCsiCap + 1;

    std::uint8_t marker = 0;
    bool intermediate = false;
    std::size_t groupCount = 0;
    std::size_t pieceCount = 0;
    // Neither array is initialised; only the entries below pieceCount and up to groupCount are
    // written. Read them through size() and value(), which check the bounds first.
    std::array<std::int64_t, maxPieces> values;  // absent or >= 0
    std::array<std::uint16_t, maxPieces + 1> groupStart;

    // Splits at ';' into groups and at ':' into pieces within a group. For "?1;38:5:9" the marker
    // is '?', values holds 1, 38, 5, 9 and groupStart holds 0, 1, 4, so group 0 has one piece and
    // group 1 has three.
    explicit CsiParams(std::string_view sequence) {
        std::size_t i = 0;
        if (!sequence.empty() && sequence[0] >= 0x3C && sequence[0] <= 0x3F) {
            marker = static_cast<std::uint8_t>(sequence[0]);
            i = 1;
        }
        for (std::size_t j = i; j < sequence.size(); ++j) {
            if (sequence[j] >= 0x20 && sequence[j] <= 0x2F) intermediate = true;
        }
        // groupCount is still 0 here, so every group reads as empty and the unset groupStart is
        // never touched.
        if (intermediate) return;  // ignored whole; no need to read it

        groupStart[0] = 0;
        groupCount = 1;
        const char* pieceBegin = sequence.data() + i;
        const char* end = sequence.data() + sequence.size();
        // The end position is handled like a separator, so the last piece is stored too. An empty
        // sequence therefore gives one group with one absent piece, not zero groups; applySGR()
        // relies on this to treat a bare "m" as a reset.
        for (const char* p = pieceBegin;; ++p) {
            if (p == end || *p == ';' || *p == ':') {
                values[pieceCount++] = read(pieceBegin, p);
                if (p == end) break;
                if (*p == ';') groupStart[groupCount++] = static_cast<std::uint16_t>(pieceCount);
                pieceBegin = p + 1;
            }
        }
        // End mark: size() subtracts neighbouring starts, and the last group needs one after it.
        groupStart[groupCount] = static_cast<std::uint16_t>(pieceCount);
    }

    // Empty, malformed or too large for 64 bits all come back as absent, so callers fall back to
    // their default. from_chars accepts a leading minus, which has to be refused here to keep
    // stored values at 0 or more.
    static std::int64_t read(const char* begin, const char* end) {
        if (begin == end) return absent;
        std::int64_t v = 0;
        auto [ptr, ec] = std::from_chars(begin, end, v);
        if (ec != std::errc() || ptr != end || *begin == '-' || *begin == '+') return absent;
        return v;
    }

    // A group past the last one has size 0, so value() and first() may be asked for any index. The
    // colour code in applySGR() looks ahead without checking because of this.
    std::size_t size(std::size_t group) const {
        return group < groupCount ? std::size_t(groupStart[group + 1] - groupStart[group]) : 0;
    }
    std::optional<std::int64_t> value(std::size_t group, std::size_t index) const {
        if (index >= size(group)) return std::nullopt;
        std::int64_t v = values[groupStart[group] + index];
        return v == absent ? std::nullopt : std::optional<std::int64_t>(v);
    }
    std::optional<std::int64_t> first(std::size_t group) const { return value(group, 0); }

    // Absent, 0 and 1 all mean 1.
    std::int64_t count() const { return std::clamp<std::int64_t>(first(0).value_or(1), 1, kMaxCount); }
    // Absent means 0.
    std::int64_t mode() const { return first(0).value_or(0); }
};

void TerminalScreen::feed(std::string_view bytes) {
    feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Input may be cut anywhere, even inside an escape sequence or a UTF-8 character, because all
// progress is kept in members between calls. Runs of printable ASCII go to putAscii() in one
// piece; any other byte goes through handle() singly.
void TerminalScreen::feed(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* end = p + bytes.size();
    while (p < end) {
        // The second condition matters: while a character is incomplete, an ASCII byte must take
        // the slow way so that printByte() can first put the replacement for the cut character.
        if (state_ == State::ground && utf8Needed_ == 0) {
            const std::uint8_t* q = p;
            while (q < end && *q >= 0x20 && *q < 0x7F) ++q;
            if (q != p) {
                putAscii(p, q);
                p = q;
                continue;
            }
        }
        handle(*p++);
    }
}

// One step of the state machine. In escape, escapeThen and csi, control bytes are carried out at
// once without ending the sequence: ESC [ 3 LF A does the line feed, then moves up by 3. The
// string states take control bytes as content, apart from BEL and ESC.
void TerminalScreen::handle(std::uint8_t b) {
    switch (state_) {
        case State::ground:
            if (isC0(b)) {
                execute(b);
            } else {
                printByte(b);
            }
            break;
        case State::escape:
            if (isC0(b)) {
                execute(b);
            } else {
                escapeByte(b);
            }
            break;
        case State::escapeThen:
            if (isC0(b)) {
                execute(b);
            } else {
                // One byte ends the sequence whatever it is. Only '(' has an effect: '0' after it
                // turns line drawing on, any other byte turns it off.
                state_ = State::ground;
                if (escapeIntermediate_ == '(') lineDrawing_ = b == '0';
            }
            break;
        case State::csi:
            if (isC0(b)) {
                execute(b);
            } else if (b >= 0x40) {
                state_ = State::ground;
                dispatchCSI(b);
            } else {
                appendSequence(b);
            }
            break;
        case State::osc:
            if (b == ESC) {
                state_ = State::oscEscape;
            } else if (b == BEL) {
                state_ = State::ground;
                finishOsc();
            } else {
                appendSequence(b);
            }
            break;
        case State::oscEscape:
            // The ESC has already ended the string, so the text is used whatever follows. If the
            // byte is not a backslash, that ESC starts a new sequence and the byte is handled
            // again as its second one. This nests only once, since the state is then escape.
            state_ = State::ground;
            finishOsc();
            if (b != '\\') {
                state_ = State::escape;
                handle(b);
            }
            break;
        case State::ignoredString:
            if (b == BEL) {
                state_ = State::ground;
            } else if (b == ESC) {
                state_ = State::ignoredStringEscape;
            }
            break;
        case State::ignoredStringEscape:
            // Unlike in an OSC, an ESC without a backslash does not end the string; skipping goes
            // on.
            state_ = b == '\\' ? State::ground : State::ignoredString;
            break;
    }
}

void TerminalScreen::execute(std::uint8_t b) {
    switch (b) {
        case 0x08:
            pendingWrap_ = false;
            // Stops at the left edge; it does not go back to the row above.
            cursor_.column = std::max<std::ptrdiff_t>(0, cursor_.column - 1);
            break;
        case 0x09:
            tabForward(1);
            break;
        case 0x0A:
        case 0x0B:
        case 0x0C:
            lineFeed();
            break;
        case 0x0D:
            pendingWrap_ = false;
            cursor_.column = 0;
            break;
        // Both give up a half-read sequence. What it collected may stay in sequence_, as
        // escapeByte() clears it before the next one.
        case 0x18:
        case 0x1A:
            state_ = State::ground;
            break;
        case ESC:
            // The count stays: continuation bytes after the sequence still belong to the cut character,
            // which then shows as U+FFFD instead of vanishing.
            utf8Count_ = 0;
            // Also reached from within an unfinished control sequence, which is thereby dropped:
            // of ESC [ 3 ESC [ m only the second is run.
            state_ = State::escape;
            sequence_.clear();
            break;
        default:
            break;
    }
}

// Collects a UTF-8 character byte by byte and puts it when complete: E2 sets the need to 3, and
// after 82 and AC one scalar, U+20AC, is put. A lead byte or ASCII byte that comes too early first
// puts a single U+FFFD for the unfinished character, then is treated normally.
void TerminalScreen::printByte(std::uint8_t b) {
    if (b >= 0xC0) {
        if (utf8Needed_ > 0) {
            utf8Count_ = 0;
            utf8Needed_ = 0;
            put(kReplacementCharacter);
        }
        utf8_[0] = b;
        utf8Count_ = 1;
        // Only the length is taken from the lead byte, without a validity check. It is never more
        // than 4, which keeps the index into utf8_ in range.
        utf8Needed_ = b <= 0xDF ? 2 : b <= 0xEF ? 3 : 4;
    } else if (b >= 0x80) {
        // A continuation byte with no character open gives one replacement character each.
        if (utf8Needed_ == 0) {
            put(kReplacementCharacter);
            return;
        }
        utf8_[static_cast<std::size_t>(utf8Count_++)] = b;
        if (utf8Count_ == utf8Needed_) {
            char32_t scalar = decodeOneUtf8(utf8_.data(), static_cast<std::size_t>(utf8Count_));
            utf8Count_ = 0;
            utf8Needed_ = 0;
            put(scalar);
        }
    } else {
        if (utf8Needed_ > 0) {
            utf8Count_ = 0;
            utf8Needed_ = 0;
            put(kReplacementCharacter);
        }
        put(b);
    }
}

void TerminalScreen::escapeByte(std::uint8_t b) {
    // Ground is the default outcome; cases that need more bytes override it. An unknown byte thus
    // ends the sequence without effect.
    state_ = State::ground;
    switch (b) {
        // Device control, start of string, privacy message and application command: their contents
        // are skipped, not stored, so they need no cap.
        case 'P':
        case 'X':
        case '^':
        case '_':
            state_ = State::ignoredString;
            break;
        case '[':
            state_ = State::csi;
            sequence_.clear();
            // Must be cleared on entry: a sequence given up through ESC or 0x18 leaves the flag as
            // it was, and the next one would be dropped for it.
            sequenceTooLong_ = false;
            break;
        case ']':
            state_ = State::osc;
            sequence_.clear();
            sequenceTooLong_ = false;
            break;
        case '7':
            saveCursor();
            break;
        case '8':
            restoreCursor();
            break;
        case 'D':
            lineFeed();
            break;
        case 'E':
            cursor_.column = 0;
            lineFeed();
            break;
        case 'M':
            reverseLineFeed();
            break;
        case 'c':
            fullReset();
            break;
        default:
            // Intermediate byte: remember it and let the next non-control byte finish the
            // sequence.
            if (b >= 0x20 && b <= 0x2F) {
                state_ = State::escapeThen;
                escapeIntermediate_ = b;
            }
            break;
    }
}

// The cap follows from state_, so call this before leaving csi or osc. Exactly 256 bytes still fit
// in a control sequence; the 257th marks it for dropping.
void TerminalScreen::appendSequence(std::uint8_t b) {
    const std::size_t cap = state_ == State::csi ? kCsiCap : kOscCap;
    if (sequence_.size() < cap) {
        sequence_ += static_cast<char>(b);
    } else {
        sequenceTooLong_ = true;
    }
}

// Only kinds 0 and 2 have an effect, setting the title. The split is at the first semicolon, so
// "2;a;b" gives the title "a;b", and "0;" sets an empty title rather than none. The buffer and
// flag are reset before any early return.
void TerminalScreen::finishOsc() {
    const bool dropped = sequenceTooLong_;
    std::string text = dropped ? std::string() : sanitizeUtf8(sequence_);
    sequence_.clear();
    sequenceTooLong_ = false;
    if (dropped) return;
    auto semicolon = text.find(';');
    if (semicolon == std::string::npos) return;
    std::string_view kind(text.data(), semicolon);
    if (kind == "0" || kind == "2") title_ = text.substr(semicolon + 1);
}

void TerminalScreen::reply(std::string_view bytes) { replies_.insert(replies_.end(), bytes.begin(), bytes.end()); }

// Runs a finished control sequence. The parameters are copied into numbers first, so sequence_ can
// be cleared right away. Cases may leave the cursor outside the grid, as clampCursor() runs after
// the switch.
void TerminalScreen::dispatchCSI(std::uint8_t final) {
    const bool dropped = sequenceTooLong_;
    const CsiParams params(sequence_);
    sequence_.clear();
    sequenceTooLong_ = false;
    if (dropped || params.intermediate) return;

    // Marked sequences must not fall through to the switch below, where the same final byte means
    // something else: "?6n" is not answered like "6n".
    if (params.marker == '?') {
        if (final == 'h' || final == 'l') setPrivateModes(params, final == 'h');
        return;
    }
    if (params.marker == '>') {
        if (final == 'c') reply("\x1b[>0;10;0c");
        return;
    }
    if (params.marker != 0) return;

    // Meant for counts and 1-based positions. Erase modes use mode() instead, because there 0 and
    // 1 differ.
    const std::int64_t n = params.count();
    switch (final) {
        case '@':
            insertCells(n);
            break;
        case 'A': {
            pendingWrap_ = false;
            // The top margin stops the cursor only if it starts at or below it. With top_ 5,
            // moving up 10 from row 8 ends at row 5, but from row 3 at row 0.
            const std::ptrdiff_t limit = cursor_.row >= top_ ? top_ : 0;
            cursor_.row = std::max(cursor_.row - n, limit);
            break;
        }
        case 'B':
        case 'e': {
            pendingWrap_ = false;
            // Mirror of the case above: with 24 rows and bottom_ 19, a cursor on row 10 stops at
            // 19, one on row 21 can reach 23.
            const std::ptrdiff_t limit = cursor_.row <= bottom_ ? bottom_ : size_.rows - 1;
            cursor_.row = std::min(cursor_.row + n, limit);
            break;
        }
        case 'C':
        case 'a':
            pendingWrap_ = false;
            cursor_.column += n;
            break;
        case 'D':
            pendingWrap_ = false;
            cursor_.column -= n;
            break;
        case 'E':
            pendingWrap_ = false;
            cursor_.column = 0;
            cursor_.row = std::min(cursor_.row + n, bottom_);
            break;
        case 'F':
            pendingWrap_ = false;
            cursor_.column = 0;
            cursor_.row = std::max(cursor_.row - n, top_);
            break;
        case 'G':
        case '`':
            pendingWrap_ = false;
            cursor_.column = n - 1;
            break;
        case 'H':
        case 'f': {
            pendingWrap_ = false;
            // Rows count from the top of the screen, not from the top margin. Missing parameters
            // mean 1, so a bare "H" goes to the top left cell.
            cursor_.row = n - 1;
            const std::int64_t column = std::clamp<std::int64_t>(params.first(1).value_or(1), 1, kMaxCount);
            cursor_.column = column - 1;
            break;
        }
        case 'I':
            tabForward(n);
            break;
        case 'J':
            eraseInDisplay(params.mode());
            break;
        case 'K':
            eraseInLine(params.mode());
            break;
        case 'L':
            insertLines(n);
            break;
        case 'M':
            deleteLines(n);
            break;
        case 'P':
            deleteCells(n);
            break;
        case 'S':
            scrollUp(n);
            break;
        case 'T':
            scrollDown(n);
            break;
        case 'X':
            eraseCells(n);
            break;
        case 'Z':
            tabBackward(n);
            break;
        case 'b':
            if (lastPrinted_) {
                // Capped at one screenful, 1920 for 80 by 24, so a huge count cannot keep the loop
                // running.
                const std::int64_t times = std::min<std::int64_t>(n, size_.columns * size_.rows);
                const char32_t scalar = *lastPrinted_;
                for (std::int64_t i = 0; i < times; ++i) put(scalar);
            }
            break;
        case 'c':
            reply("\x1b[?62;22c");
            break;
        case 'd':
            pendingWrap_ = false;
            cursor_.row = n - 1;
            break;
        case 'h':
        case 'l':
            // Without a marker only mode 4, insert mode, is known.
            for (std::size_t g = 0; g < params.groupCount; ++g) {
                if (params.first(g) == 4) {
                    insertMode_ = final == 'h';
                    break;
                }
            }
            break;
        case 'm':
            applySGR(params);
            break;
        case 'n': {
            auto what = params.first(0);
            if (what == 5) {
                reply("\x1b[0n");
            } else if (what == 6) {
                // Reported 1-based. The min keeps the column within the width: on 80 columns, both
                // 79 and 80 are reported as 80.
                std::string answer = "\x1b[" + std::to_string(cursor_.row + 1) + ";" +
                                     std::to_string(std::min(cursor_.column, size_.columns - 1) + 1) + "R";
                reply(answer);
            }
            break;
        }
        case 'r':
            setMargins(params);
            break;
        case 's':
            saveCursor();
            break;
        case 'u':
            restoreCursor();
            break;
        default:
            break;
    }
    clampCursor();
}

// Turns 1-based inclusive rows into 0-based ones: "3;10" gives top_ 2 and bottom_ 9. Missing
// values mean the whole screen. A region needs at least two rows and must fit the screen;
// otherwise nothing changes, not even the cursor.
void TerminalScreen::setMargins(const CsiParams& params) {
    const std::int64_t topValue = params.count();
    const std::int64_t bottomValue = params.first(1).value_or(size_.rows);
    if (bottomValue == 0) return;
    if (!(topValue < bottomValue && bottomValue <= size_.rows)) return;
    top_ = topValue - 1;
    bottom_ = bottomValue - 1;
    pendingWrap_ = false;
    cursor_ = TerminalPosition(0, 0);
}

// One sequence may name several modes; they are applied from left to right, and empty or unknown
// ones are skipped.
void TerminalScreen::setPrivateModes(const CsiParams& params, bool on) {
    for (std::size_t g = 0; g < params.groupCount; ++g) {
        auto mode = params.first(g);
        if (!mode) continue;
        switch (*mode) {
            case 1:
                applicationCursorKeys_ = on;
                break;
            case 7:
                autowrap_ = on;
                break;
            case 25:
                cursorVisible_ = on;
                break;
            case 47:
            case 1047:
            case 1049:
                // Only 1049 asks for the cursor to be handled along with the switch.
                setAlternateScreen(on, *mode == 1049);
                break;
            case 2004:
                bracketedPaste_ = on;
                break;
            default:
                break;
        }
    }
}

// Walks the groups from left to right and changes style_ directly, so what was set before an
// unreadable colour stays in force.
void TerminalScreen::applySGR(const CsiParams& params) {
    auto& s = style_;
    std::size_t g = 0;
    while (g < params.groupCount) {
        auto v = params.first(g);
        // An empty parameter acts as 0: "1;;4" leaves underline without bold.
        if (!v) {
            s = TerminalStyle::plain();
            ++g;
            continue;
        }
        const std::int64_t value = *v;
        // Extended colours come in two spellings: with colons all pieces sit in this one group,
        // with semicolons they are spread over the groups that follow.
        if (value == 38 || value == 48) {
            TerminalColor colour;
            const std::size_t size = params.size(g);
            if (size >= 2) {
                auto at = [&](std::size_t i) { return params.value(g, i).value_or(0); };
                if (at(1) == 5 && size >= 3) {
                    colour = TerminalColor::palette(colourByte(at(2)));
                } else if (at(1) == 2 && size >= 5) {
                    // Five pieces are 38:2:r:g:b. With six or more, a colour space comes before
                    // red and is skipped: 38:2::10:20:30 reads from index 3.
                    const std::size_t from = size == 5 ? 2 : 3;
                    colour = TerminalColor::rgb(colourByte(at(from)), colourByte(at(from + 1)),
                                                colourByte(at(from + 2)));
                } else {
                    return;  // not a colour: the rest of the sequence is skipped
                }
                g += 1;
            } else {
                auto kind = params.first(g + 1);
                auto at = [&](std::size_t group) { return params.first(group).value_or(0); };
                if (kind == 5) {
                    colour = TerminalColor::palette(colourByte(at(g + 2)));
                    // Steps over 38, 5 and the index together, or the index would be read as an
                    // attribute. Missing groups count as 0, and g may pass groupCount, which
                    // simply ends the loop.
                    g += 3;
                } else if (kind == 2) {
                    colour = TerminalColor::rgb(colourByte(at(g + 2)), colourByte(at(g + 3)), colourByte(at(g + 4)));
                    g += 5;
                } else {
                    return;
                }
            }
            (value == 38 ? s.foreground : s.background) = colour;
            // g has already moved past the colour; going through the ++g below would skip a
            // parameter.
            continue;
        }
        switch (value) {
            case 0:
                s = TerminalStyle::plain();
                break;
            case 1:
                s.bold = true;
                break;
            case 2:
                s.faint = true;
                break;
            case 3:
                s.italic = true;
                break;
            case 4:
                // "4" alone and styled forms such as 4:3 all become a plain underline; 4:0 turns
                // it off.
                s.underline = params.size(g) == 1 || params.value(g, 1) != 0;
                break;
            case 7:
                s.inverse = true;
                break;
            case 8:
                s.hidden = true;
                break;
            case 9:
                s.strikethrough = true;
                break;
            case 21:
                s.underline = true;
                break;
            case 22:
                // Bold and faint share one off code, so both are cleared.
                s.bold = false;
                s.faint = false;
                break;
            case 23:
                s.italic = false;
                break;
            case 24:
                s.underline = false;
                break;
            case 27:
                s.inverse = false;
                break;
            case 28:
                s.hidden = false;
                break;
            case 29:
                s.strikethrough = false;
                break;
            case 39:
                s.foreground = TerminalColor::standard();
                break;
            case 49:
                s.background = TerminalColor::standard();
                break;
            default:
                if (value >= 30 && value <= 37) {
                    s.foreground = TerminalColor::palette(static_cast<std::uint8_t>(value - 30));
                } else if (value >= 40 && value <= 47) {
                    s.background = TerminalColor::palette(static_cast<std::uint8_t>(value - 40));
                } else if (value >= 90 && value <= 97) {
                    // Bright colours follow the eight normal ones in the palette: 90 to 97 become
                    // 8 to 15, as do 100 to 107 for the background.
                    s.foreground = TerminalColor::palette(static_cast<std::uint8_t>(value - 82));
                } else if (value >= 100 && value <= 107) {
                    s.background = TerminalColor::palette(static_cast<std::uint8_t>(value - 92));
                }
                break;
        }
        ++g;
    }
}

}  // namespace velto::kit
