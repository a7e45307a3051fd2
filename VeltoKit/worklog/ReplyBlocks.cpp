#include "VeltoKit/worklog/ReplyBlocks.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Platform/foundation/NextByte.h"
#include "Platform/foundation/Utf8.h"

namespace velto::kit {

// ---- Shared stores ----

// Segment i holds 16 << i slots, so a few pointers cover any reply. `filled` is claimed before a slot is
// written, so two holders that share a segment never write one slot: the later one copies the segment.
template <class T>
struct SharedStore<T>::Segment {
    explicit Segment(std::size_t capacity) : slots(new T[capacity]), capacity(capacity) {}
    std::unique_ptr<T[]> slots;
    std::size_t capacity;
    std::atomic<std::size_t> filled{0};
};

namespace {

constexpr std::size_t firstSegment = 16;

struct Place {
    std::size_t segment;
    std::size_t offset;
};

Place placeOf(std::size_t i) {
    const std::size_t q = i / firstSegment + 1;
    const std::size_t s = static_cast<std::size_t>(std::bit_width(q)) - 1;
    return {s, i - firstSegment * ((std::size_t{1} << s) - 1)};
}

}  // namespace

template <class T>
SharedStore<T>::SharedStore(std::vector<T> values) {
    for (auto& v : values) push_back(std::move(v));
}

template <class T>
const T& SharedStore<T>::operator[](std::size_t i) const {
    const Place p = placeOf(i);
    return segments_[p.segment]->slots[p.offset];
}

template <class T>
void SharedStore<T>::push_back(T value) {
    const Place p = placeOf(size_);
    if (p.segment == segments_.size()) {
        auto fresh = std::make_shared<Segment>(firstSegment << p.segment);
        fresh->filled = 1;
        fresh->slots[0] = std::move(value);
        segments_.push_back(std::move(fresh));
        ++size_;
        return;
    }
    std::size_t expected = p.offset;
    if (!segments_[p.segment]->filled.compare_exchange_strong(expected, p.offset + 1)) {
        // Another holder wrote past what this one shares: take a tail of its own.
        const Segment& shared = *segments_[p.segment];
        auto own = std::make_shared<Segment>(shared.capacity);
        for (std::size_t k = 0; k < p.offset; ++k) own->slots[k] = shared.slots[k];
        own->filled = p.offset + 1;
        segments_[p.segment] = std::move(own);
    }
    segments_[p.segment]->slots[p.offset] = std::move(value);
    ++size_;
}

template <class T>
void SharedStore<T>::pop_back() {
    if (size_ == 0) return;
    --size_;
    if (size_ == 0 || placeOf(size_ - 1).segment + 1 < segments_.size()) segments_.pop_back();
}

template <class T>
SharedStore<T> SharedStore<T>::prefix(std::size_t n) const {
    SharedStore out;
    n = std::min(n, size_);
    out.size_ = n;
    if (n > 0) out.segments_.assign(segments_.begin(), segments_.begin() + static_cast<std::ptrdiff_t>(placeOf(n - 1).segment + 1));
    return out;
}

template <class T>
std::vector<T> SharedStore<T>::toVector() const {
    std::vector<T> out;
    out.reserve(size_);
    for (std::size_t i = 0; i < size_;) {
        const auto [values, n] = runAt(i);
        out.insert(out.end(), values, values + n);
        i += n;
    }
    return out;
}

template <class T>
std::size_t SharedStore<T>::sharedWith(const SharedStore& other) const {
    const std::size_t most = std::min(size_, other.size_);
    std::size_t same = 0;
    for (std::size_t k = 0; k < segments_.size() && k < other.segments_.size() && segments_[k] == other.segments_[k]; ++k)
        same += firstSegment << k;
    return std::min(same, most);
}

template <class T>
std::pair<const T*, std::size_t> SharedStore<T>::runAt(std::size_t i) const {
    const Place p = placeOf(i);
    const std::size_t segmentEnd = i - p.offset + (firstSegment << p.segment);
    return {&segments_[p.segment]->slots[p.offset], std::min(segmentEnd, size_) - i};
}

template <class T>
bool SharedStore<T>::sameBlocks(const SharedStore& other) const {
    return size_ == other.size_ && std::equal(begin(), end(), other.begin());
}

template <class T>
bool SharedStore<T>::sameBlocks(const std::vector<T>& other) const {
    return size_ == other.size() && std::equal(begin(), end(), other.begin());
}

// ---- Growing text ----

// `filled` is claimed before bytes are written, as a store's slots are, so two holders never write the
// same bytes.
struct GrowingText::Buffer {
    explicit Buffer(std::size_t capacity) : bytes(new char[capacity]), capacity(capacity) {}
    std::unique_ptr<char[]> bytes;
    std::size_t capacity;
    std::atomic<std::size_t> filled{0};
};

std::string_view GrowingText::view() const {
    return buffer_ ? std::string_view(buffer_->bytes.get() + start_, size_) : std::string_view();
}

void GrowingText::append(std::string_view more) {
    if (more.empty()) return;
    const std::size_t end = start_ + size_;
    if (buffer_ && end + more.size() <= buffer_->capacity) {
        std::size_t expected = end;
        if (buffer_->filled.compare_exchange_strong(expected, end + more.size())) {
            std::memcpy(buffer_->bytes.get() + end, more.data(), more.size());
            size_ += more.size();
            return;
        }
    }
    // Twice the room, so a text that grows by small pieces is copied a bounded number of times per byte.
    const std::size_t need = size_ + more.size();
    auto fresh = std::make_shared<Buffer>(std::max<std::size_t>(2 * need, 64));
    if (size_ > 0) std::memcpy(fresh->bytes.get(), buffer_->bytes.get() + start_, size_);
    std::memcpy(fresh->bytes.get() + size_, more.data(), more.size());
    fresh->filled = need;
    buffer_ = std::move(fresh);
    start_ = 0;
    size_ = need;
}

GrowingText GrowingText::part(std::size_t from, std::size_t n) const {
    GrowingText out;
    from = std::min(from, size_);
    out.size_ = std::min(n, size_ - from);
    if (out.size_ > 0) {
        out.buffer_ = buffer_;
        out.start_ = start_ + from;
    }
    return out;
}

template class SharedStore<ReplyBlock>;
template class SharedStore<GrowingText>;
template class SharedStore<ReplyBlock::Cells>;

// ---- Reply blocks ----

namespace {

ReplyBlock::Cells texts(const std::vector<std::string>& values) {
    ReplyBlock::Cells out;
    for (const auto& v : values) out.push_back(GrowingText(v));
    return out;
}

}  // namespace

ReplyBlock ReplyBlock::table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows) {
    Table out{texts(headers), {}};
    for (const auto& r : rows) out.rows.push_back(texts(r));
    return out;
}

ReplyBlock ReplyBlock::list(bool ordered, int64_t start, const std::vector<std::string>& items) {
    return List{ordered, start, texts(items)};
}

namespace {
std::atomic<int64_t> sourceCounter{0};
}  // namespace

int64_t ReplyBlocks::newSource() { return sourceCounter.fetch_add(1, std::memory_order_relaxed) + 1; }

const ReplyBlocks& ReplyBlocks::empty() {
    static const ReplyBlocks none;
    return none;
}

ReplyBlocks::ReplyBlocks(std::vector<ReplyBlock> blocks, int64_t finished, int64_t source) : source(source) {
    const auto n = static_cast<std::size_t>(std::clamp<int64_t>(finished, 0, static_cast<int64_t>(blocks.size())));
    for (std::size_t i = 0; i < n; ++i) frozen.push_back(std::move(blocks[i]));
    live.assign(std::make_move_iterator(blocks.begin() + static_cast<std::ptrdiff_t>(n)), std::make_move_iterator(blocks.end()));
}

ReplyBlocks::ReplyBlocks(std::string_view text) {
    MarkdownReader reader(text);
    frozen = reader.finished();
    for (auto& b : reader.unfinished()) frozen.push_back(std::move(b));
    source = reader.source();
}

std::vector<ReplyBlock> ReplyBlocks::blocks() const {
    std::vector<ReplyBlock> out = frozen.toVector();
    out.insert(out.end(), live.begin(), live.end());
    return out;
}

// ---- Reading lines ----

namespace {

UChar32 firstScalar(std::string_view s) {
    if (s.empty()) return U_SENTINEL;
    std::size_t i = 0;
    UChar32 c;
    U8_NEXT(s.data(), i, s.size(), c);
    return c;
}

struct Marker {
    bool numbered = false;
    int64_t number = 1;
    std::size_t end = 0;  // where the item's text starts in T
};

// A cell trimmed of blanks, as platform::trimBlanks does; the ASCII blanks at its ends are taken here, so a
// cell with ASCII ends decodes nothing.
std::string_view trimCell(std::string_view cell) {
    std::size_t from = 0;
    while (from < cell.size() && (cell[from] == ' ' || cell[from] == '\t')) ++from;
    if (from < cell.size() && static_cast<unsigned char>(cell[from]) >= 0x80) return platform::trimBlanks(cell.substr(from));
    std::size_t to = cell.size();
    while (to > from && (cell[to - 1] == ' ' || cell[to - 1] == '\t')) --to;
    if (to > from && static_cast<unsigned char>(cell[to - 1]) >= 0x80) return platform::trimBlanks(cell.substr(from, to - from));
    return cell.substr(from, to - from);
}

bool isSeparatorCell(std::string_view cell) {
    if (!cell.empty() && cell.front() == ':') cell.remove_prefix(1);
    if (!cell.empty() && cell.back() == ':') cell.remove_suffix(1);
    return !cell.empty() && platform::runEnd(cell, 0, '-') == cell.size();
}

using Open = MarkdownReader::Open;
using Span = Open::Span;
using LineScan = Open::LineScan;

// Function objects rather than functions, so a scan calls them directly, byte by byte; ASCII is decided
// here, as the Unicode sets have it.
constexpr auto whiteSpace = [](UChar32 c) {
    return c < 0x80 ? c == ' ' || (c >= '\t' && c <= '\r') : platform::isWhitespace(static_cast<char32_t>(c));
};
constexpr auto blank = [](UChar32 c) { return c < 0x80 ? c == ' ' || c == '\t' : platform::isBlank(static_cast<char32_t>(c)); };
bool decimalDigit(UChar32 c) { return c < 0x80 ? c >= '0' && c <= '9' : u_charType(c) == U_DECIMAL_DIGIT_NUMBER; }

// A code point read, negative for bytes that don't read; `waits` when the end of the text cuts it and,
// not being whole, more bytes may come. Returned in registers, where an optional is tested by a call in
// the checked builds.
struct Scalar {
    UChar32 c;
    bool waits;
};

// The code point at `i`, moving `i` past it unless it waits.
Scalar nextScalar(std::string_view text, std::size_t& i, bool whole) {
    const std::size_t at = i;
    UChar32 c;
    U8_NEXT(text.data(), i, text.size(), c);
    if (c < 0 && !whole && text.size() - at < U8_MAX_LENGTH) {
        i = at;
        return {c, true};
    }
    return {c, false};
}

bool continuation(char b) { return (static_cast<unsigned char>(b) & 0xC0) == 0x80; }

// Reads text[i, stop) one code point at a time, as `scan` does; false when a code point cut at the end
// of the text waits for more bytes (then `i` is where it starts).
template <class Trimmed>
bool scanForward(std::string_view text, std::size_t& i, std::size_t stop, Span& span, bool whole, Trimmed& trimmed,
                 bool untilFirst) {
    // The span's ends are held in locals while bytes are read, and stored once.
    bool found = span.found();
    std::size_t from = span.from;
    std::size_t to = span.to;
    bool read = true;
    while (i < stop && !(untilFirst && found)) {
        const std::size_t at = i;
        bool kept;
        // A byte below 0x80 is a whole code point: no decoding, and nothing waits on more bytes.
        if (const auto b = static_cast<unsigned char>(text[i]); b < 0x80) {
            ++i;
            kept = !trimmed(static_cast<UChar32>(b));
        } else {
            const Scalar c = nextScalar(text, i, whole);
            if (c.waits) {
                read = false;
                break;
            }
            kept = c.c < 0 || !trimmed(c.c);
        }
        if (kept) {
            if (!found) from = at;
            found = true;
            to = i;
        }
    }
    if (found) span.from = from;
    span.to = to;
    return read;
}

// Where the last code point of text[i, k) that is not `trimmed` ends, or npos; `i` and `k` are where
// code points start and k's byte is none's continuation. Read from the back, so a long text costs its
// trimmed tail only: a byte below 0x80 or a lead byte always starts a code point.
template <class Trimmed>
std::size_t lastKept(std::string_view text, std::size_t i, std::size_t k, Trimmed& trimmed) {
    while (k > i) {
        if (const auto b = static_cast<unsigned char>(text[k - 1]); b < 0x80) {
            if (!trimmed(static_cast<UChar32>(b))) return k;
            --k;
            continue;
        }
        std::size_t start = k - 1;
        while (start > i && k - start < U8_MAX_LENGTH && continuation(text[start])) --start;
        std::size_t end = start;
        UChar32 c;
        U8_NEXT(text.data(), end, text.size(), c);
        // A code point that doesn't end at k, or doesn't read, leaves bytes that read as no character.
        if (continuation(text[start]) || end != k || c < 0 || !trimmed(c)) return k;
        k = start;
    }
    return std::string_view::npos;
}

// Reads the bytes of `text` past the span's, marking where those that are not `trimmed` begin and end.
// Only the first and the last such characters are looked for, so a long line costs its ends.
template <class Trimmed>
void scan(std::string_view text, Span& span, bool whole, Trimmed trimmed) {
    std::size_t i = span.scanned;
    // Near the end a code point may be cut; those bytes are read one by one from a code point's start.
    // Nothing is cut when the text is whole or ends in a byte below 0x80: then the end is read from the
    // back too, so a piece costs its trimmed tail rather than its bytes.
    std::size_t tail = text.size();
    if (!whole && !text.empty() && static_cast<unsigned char>(text.back()) >= 0x80) {
        tail = text.size() > U8_MAX_LENGTH ? text.size() - U8_MAX_LENGTH : 0;
        while (tail > i && continuation(text[tail])) --tail;
    }
    if (tail <= i) tail = i;
    if (!span.found() && !scanForward(text, i, tail, span, whole, trimmed, true)) {
        span.scanned = i;
        return;
    }
    if (i < tail) {
        if (const std::size_t end = lastKept(text, i, tail, trimmed); end != std::string_view::npos) span.to = end;
        i = tail;
    }
    if (i < text.size()) scanForward(text, i, text.size(), span, whole, trimmed, false);
    span.scanned = i;
}

bool isFence(std::string_view raw, const LineScan& s) { return s.blanks.found() && raw.substr(s.blanks.from).starts_with("```"); }

// A bullet or number marker, from what was read of the whole line.
std::optional<Marker> markerOf(std::string_view raw, const LineScan& s, std::size_t from, std::size_t to) {
    using Lead = LineScan::Lead;
    if (s.lead != Lead::bullet && s.lead != Lead::number) return std::nullopt;
    if (s.leadEnd >= to || raw[s.leadEnd] != ' ') return std::nullopt;
    const bool numbered = s.lead == Lead::number;
    return Marker{numbered, numbered && s.asciiDigits && s.numberFits ? s.number : 1, std::min(s.gap, to) - from};
}

// Makes the quote read its lines, a line feed and raw[start, to): what stands of that line already stays
// when it is the start of it.
void showQuoteLine(Open& o, std::string_view raw, std::size_t start, std::size_t to) {
    const std::string_view feed = o.quoteLines > 0 ? "\n" : "";
    std::size_t shown = o.quote.size() - o.quoteLength;
    if (shown > feed.size() && (o.quoteFrom != start || shown - feed.size() > to - start)) {
        // A code point cut by a piece turned out to be a blank: the lines are taken again without it.
        o.quote = o.quote.prefix(o.quoteLength);
        shown = 0;
    }
    if (shown < feed.size()) o.quote.append(feed);
    const std::size_t have = shown > feed.size() ? shown - feed.size() : 0;
    o.quoteFrom = start;
    o.quote.append(raw.substr(start + have, to - start - have));
}

// Puts what is not yet shown of a line (a prefix of it may already be) after `lines` lines of `text`.
void showLine(GrowingText& text, std::size_t length, std::size_t lines, std::string_view line) {
    const std::string_view feed = lines > 0 ? "\n" : "";
    const std::size_t shown = text.size() - length;
    if (shown < feed.size()) text.append(feed.substr(shown));
    text.append(line.substr(std::min(line.size(), shown - std::min(shown, feed.size()))));
}

// Moves a row's cells into its store a segment's worth at a time: a snapshot copies fewer than that, and
// a short row needs no store.
void settleCells(ReplyBlock::Cells& cells) { cells.settle(cells.size() % firstSegment); }

// The half line's bytes as the reader shows them after the open paragraph's lines (outside code).
GrowingText shownHalfLine(const Open& o) { return o.text.part(o.textLength + (o.textLines > 0 ? 1 : 0), o.text.size()); }

// Makes the open list's last item read, after a blank, raw[start, to): what stands of that line already
// stays when it is the start of it.
void showItemLine(Open& o, std::string_view raw, std::size_t start, std::size_t to) {
    const GrowingText& last = o.list->items.back();
    const std::size_t base = last.size() + 1;
    if (o.itemFrom != start || o.itemText.size() < base) {
        o.itemText = last;
        o.itemText.append(" ");
        o.itemFrom = start;
    }
    const std::size_t have = o.itemText.size() - base;
    if (start + have < to) o.itemText.append(raw.substr(start + have, to - start - have));
}

template <class Sink>
struct LineReader {
    MarkdownReader::Open& o;
    Sink& out;
    // The bytes of the line read, when the reader shows them (the half line, and the line its line feed
    // ends): what is read of them shares them.
    std::optional<GrowingText> shown;
    // The whole lines of a piece, read after its first: the bytes of a heading, an item or a row among
    // them are taken from one copy of them all, made when the first is needed.
    std::string_view lines;
    std::optional<GrowingText> linesCopy;
    // The reader shares the rows and items it has read with its snapshots; a snapshot's copy keeps the
    // half line it reads to itself.
    static constexpr bool settles = std::is_same_v<Sink, FrozenBlocks>;

    // raw[from, from + n), sharing the bytes shown.
    GrowingText bytes(std::string_view raw, std::size_t from, std::size_t n) {
        if (shown) return shown->part(from, n);
        const std::less<const char*> before;
        if (lines.empty() || before(raw.data(), lines.data()) || before(lines.data() + lines.size(), raw.data() + raw.size()))
            return GrowingText(raw.substr(from, n));
        if (!linesCopy) linesCopy.emplace(lines);
        return linesCopy->part(static_cast<std::size_t>(raw.data() - lines.data()) + from, n);
    }

    void closeParagraph() {
        if (o.textLines > 0) {
            Span span = o.linesSpan;
            scan(o.text.view().substr(0, o.textLength), span, true, whiteSpace);
            if (span.found()) out.push_back(ReplyBlock::Text{o.text.part(span.from, span.to - span.from)});
        }
        // Also drops a half line shown that turned out not to go on the paragraph.
        o.text = {};
        o.textLines = 0;
        o.textLength = 0;
        o.textSpan = o.linesSpan = {};
    }
    void closeTable() {
        if (!o.table) return;
        out.push_back(ReplyBlock::Table{std::move(o.table->headers), std::move(o.table->rows)});
        o.table.reset();
    }
    void closeList() {
        if (!o.list) return;
        out.push_back(ReplyBlock::List{o.list->ordered, o.list->start, std::move(o.list->items)});
        o.list.reset();
    }
    void closeQuote() {
        if (o.quoteLines > 0) out.push_back(ReplyBlock::Quote{o.quote.prefix(o.quoteLength)});
        o.quote = {};
        o.quoteLines = 0;
        o.quoteLength = 0;
        o.quoteFrom.reset();
    }
    void closeOpen() {
        closeParagraph();
        closeTable();
        closeList();
        closeQuote();
    }
    void closeCode() {
        if (!o.code) return;
        out.push_back(ReplyBlock::Code{o.codeText.prefix(o.codeLength)});
        o.code.reset();
        o.codeText = {};
        o.codeLength = 0;
    }

    // A whole line and what was read of it.
    void read(std::string_view raw, const LineScan& s) {
        const std::size_t from = s.blanks.found() ? s.blanks.from : raw.size();
        const std::size_t to = s.blanks.found() ? s.blanks.to : raw.size();
        const std::string_view t = raw.substr(from, to - from);
        if (t.starts_with("```")) {
            if (o.code) {
                closeCode();
            } else {
                closeOpen();
                o.code.emplace();
            }
            return;
        }
        if (o.code) {
            // The line may already stand after the lines, in part, as the half line was: add the rest.
            showLine(o.codeText, o.codeLength, *o.code, raw);
            o.codeLength = o.codeText.size();
            ++*o.code;
            return;
        }
        if (t.starts_with('|')) {
            closeParagraph();
            closeList();
            closeQuote();
            if (shown && o.row) scannedRow(raw);
            else tableRow(t, bytes(raw, from, t.size()));
            return;
        }
        if (t.starts_with('#')) {
            // Past six hashes it is no heading, so a long run is not counted.
            std::size_t hashes = 0;
            while (hashes < t.size() && hashes < 7 && t[hashes] == '#') ++hashes;
            if (hashes <= 6 && hashes < t.size() && t[hashes] == ' ') {
                const std::size_t at = from + hashes + 1;
                GrowingText text = bytes(raw, at, to - at);
                closeOpen();
                out.push_back(ReplyBlock::Heading{std::move(text)});
                return;
            }
        }
        const std::optional<Marker> marker = markerOf(raw, s, from, to);
        if (!marker) {
            if (t.starts_with('>')) {
                closeParagraph();
                closeTable();
                closeList();
                showQuoteLine(o, raw, std::min(s.gap, to), to);
                o.quoteLength = o.quote.size();
                ++o.quoteLines;
                o.quoteFrom.reset();
            } else if (!t.empty() && o.list && !o.list->items.empty() && u_isUWhiteSpace(firstScalar(raw))) {
                closeParagraph();
                // The half line may already stand after the item, in part: add the rest.
                showItemLine(o, raw, from, to);
                GrowingText& last = o.list->items.back();
                last = o.itemText.prefix(last.size() + 1 + t.size());
                o.itemFrom.reset();
            } else if (!t.empty()) {
                closeTable();
                closeList();
                closeQuote();
                showLine(o.text, o.textLength, o.textLines, raw);
                o.textLength = o.text.size();
                ++o.textLines;
                scan(o.text.view(), o.textSpan, false, whiteSpace);
                o.linesSpan = o.textSpan;
            } else {
                closeParagraph();
                closeTable();
                closeQuote();
            }
            return;
        }
        closeParagraph();
        closeTable();
        closeQuote();
        GrowingText item = bytes(raw, from + marker->end, t.size() - marker->end);
        if (o.list && o.list->ordered == marker->numbered) {
            // The last item may still grow by a continuation line: the items before it are settled.
            if constexpr (settles) o.list->items.settle();
            o.list->items.push_back(std::move(item));
            return;
        }
        closeList();
        o.list = MarkdownReader::OpenList{marker->numbered, marker->number, {std::move(item)}};
    }

    // A row read whole; `line` holds the bytes of t.
    void tableRow(std::string_view t, const GrowingText& line) {
        // The row starts with a bar, so the empty cell before it is never taken, nor an empty one after
        // the last bar.
        constexpr std::size_t none = std::string_view::npos;
        ReplyBlock::Cells cells;
        // A cell after each bar at most, so the cells are held without growing.
        cells.reserve(platform::countOf(t, '|'));
        bool separators = true;
        for (std::size_t from = 1;;) {
            const std::size_t bar = t.find('|', from);
            const std::string_view cell = trimCell(t.substr(from, bar == none ? none : bar - from));
            if (bar == none && cell.empty()) break;
            separators = separators && isSeparatorCell(cell);
            cells.push_back(line.part(static_cast<std::size_t>(cell.data() - t.data()), cell.size()));
            if (bar == none) break;
            from = bar + 1;
        }
        if (!cells.empty() && separators) return;
        addRow(std::move(cells));
    }

    // A row from what the reader read of it as its bytes came; the line is read once.
    void scannedRow(std::string_view raw) {
        Open::RowScan scan = std::move(*o.row);
        o.row.reset();
        scan.feed(raw, *shown, true);
        const bool separators = scan.separators && (!scan.last.found() || scan.lastIsSeparator(raw));
        if (scan.last.found()) scan.cells.push_back(shown->part(scan.last.from, scan.last.to - scan.last.from));
        if (!scan.cells.empty() && separators) return;
        addRow(std::move(scan.cells));
    }

    void addRow(ReplyBlock::Cells cells) {
        if (!o.table) {
            if constexpr (settles) settleCells(cells);
            o.table = MarkdownReader::OpenTable{std::move(cells), {}};
            return;
        }
        if constexpr (settles) o.table->rows.pushSettled(std::move(cells));
        else o.table->rows.push_back(std::move(cells));
    }
};

}  // namespace

void MarkdownReader::Open::LineScan::feed(std::string_view line, bool whole) {
    scan(line, blanks, whole, blank);
    if (!blanks.found()) return;
    const std::size_t from = blanks.from;
    std::size_t i = from;
    UChar32 c;
    U8_NEXT(line.data(), i, line.size(), c);
    if (c == '-' || c == '*' || c == 0x2022) {
        lead = Lead::bullet;
        leadEnd = i;
    } else if (c == '>') {
        lead = Lead::quote;
        leadEnd = i;
    } else if (decimalDigit(c)) {
        digits = std::max(digits, from);
        while (!digitsDone && digits < line.size()) {
            std::size_t next = digits;
            const Scalar d = nextScalar(line, next, whole);
            if (d.waits) break;
            if (!decimalDigit(d.c)) {
                digitsDone = true;
                break;
            }
            if (d.c > 0x7f) {
                asciiDigits = false;
            } else if (numberFits) {
                const int v = d.c - '0';
                if (number > (INT64_MAX - v) / 10) numberFits = false;
                else number = number * 10 + v;
            }
            digits = next;
        }
        if (!digitsDone || (line[digits] != '.' && line[digits] != ')')) return;
        lead = Lead::number;
        leadEnd = digits + 1;
    }
    if (lead == Lead::none) return;
    gap = std::max(gap, leadEnd);
    if (lead != Lead::quote) {
        while (gap < line.size() && line[gap] == ' ') ++gap;
        return;
    }
    while (gap < line.size()) {
        std::size_t next = gap;
        const Scalar d = nextScalar(line, next, whole);
        if (d.waits || d.c < 0 || !blank(d.c)) break;
        gap = next;
    }
}

void MarkdownReader::Open::RowScan::feed(std::string_view line, const GrowingText& bytes, bool whole) {
    for (std::size_t bar = line.find('|', searched); bar != std::string_view::npos; bar = line.find('|', searched)) {
        const std::string_view cell = trimCell(line.substr(cellFrom, bar - cellFrom));
        separators = separators && isSeparatorCell(cell);
        cells.push_back(bytes.part(static_cast<std::size_t>(cell.data() - line.data()), cell.size()));
        settleCells(cells);
        searched = cellFrom = bar + 1;
        last = {};
        last.scanned = cellFrom;
        dashEnd = 0;
        dashDone = false;
    }
    searched = line.size();
    scan(line, last, whole, blank);
    if (!last.found() || dashDone) return;
    if (dashEnd < last.from) dashEnd = last.from + (line[last.from] == ':' ? 1 : 0);
    while (dashEnd < line.size() && line[dashEnd] == '-') ++dashEnd;
    dashDone = dashEnd < line.size();
}

bool MarkdownReader::Open::RowScan::lastIsSeparator(std::string_view line) const {
    if (!last.found()) return false;
    const std::size_t dashes = dashEnd - last.from - (line[last.from] == ':' ? 1 : 0);
    return dashes > 0 && (last.to == dashEnd || (last.to == dashEnd + 1 && line[dashEnd] == ':'));
}

MarkdownReader::MarkdownReader() : source_(ReplyBlocks::newSource()) {}

MarkdownReader::MarkdownReader(std::string_view text) : MarkdownReader() { append(text); }

namespace {

// Only a byte from 0x80 among the last few can start a code point that waits for more; without one the
// half line was read to its end, as a whole line would be.
bool mayWait(std::string_view half) {
    static_assert(U8_MAX_LENGTH == 4);
    // The last four bytes are tested as one word: a piece ends in one test rather than four.
    if (half.size() >= U8_MAX_LENGTH) {
        std::uint32_t word;
        std::memcpy(&word, half.data() + half.size() - U8_MAX_LENGTH, U8_MAX_LENGTH);
        return (word & 0x80808080u) != 0;
    }
    return std::any_of(half.begin(), half.end(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; });
}

}  // namespace

MarkdownReader::Open::LineScan MarkdownReader::halfLine() const {
    if (!mayWait(pending_)) return open_.half;
    Open::LineScan s = open_.half;
    s.feed(pending_, true);
    return s;
}

void MarkdownReader::showHalfLine() {
    // The half line only grows until its line feed comes, so what stands of it is a prefix.
    open_.half.feed(pending_, false);
    // Read again as a whole line only when a code point may wait at its end; else it is the half line's.
    const bool waits = mayWait(pending_);
    Open::LineScan ended;
    if (waits) {
        ended = open_.half;
        ended.feed(pending_, true);
    }
    const Open::LineScan& s = waits ? ended : open_.half;
    if (open_.code) {
        if (!isFence(pending_, s)) showLine(open_.codeText, open_.codeLength, *open_.code, pending_);
        return;
    }
    showLine(open_.text, open_.textLength, open_.textLines, pending_);
    scan(open_.text.view(), open_.textSpan, false, whiteSpace);
    // Shown as a snapshot reads it, so a snapshot never writes the shared bytes.
    if (s.lead == Open::LineScan::Lead::quote) showQuoteLine(open_, pending_, std::min(s.gap, s.blanks.to), s.blanks.to);
    // A line whose first character is a bar is a table row whatever follows.
    if (const std::size_t first = open_.half.blanks.from; open_.half.blanks.found() && pending_[first] == '|') {
        if (!open_.row) open_.row.emplace(first);
        open_.row->feed(pending_, shownHalfLine(open_), false);
    }
    if (s.blanks.found() && open_.list && !open_.list->items.empty() && whiteSpace(firstScalar(pending_)))
        showItemLine(open_, pending_, s.blanks.from, s.blanks.to);
}

void MarkdownReader::append(std::string_view piece) {
    if (piece.empty()) return;
    const std::size_t last = platform::lastOf(piece, '\n');
    if (last == std::string_view::npos) {
        pending_ += piece;
        showHalfLine();
        return;
    }
    LineReader<FrozenBlocks> reader{open_, finished_, std::nullopt, {}, std::nullopt};
    std::size_t nl = piece.find('\n');
    pending_ += piece.substr(0, nl);
    open_.half.feed(pending_, true);
    if (!open_.code) {
        // Shown whole, so that its heading, item or cells share the bytes shown.
        showLine(open_.text, open_.textLength, open_.textLines, pending_);
        reader.shown = shownHalfLine(open_);
        if (open_.row) open_.row->feed(pending_, *reader.shown, true);
    }
    reader.read(pending_, open_.half);
    reader.shown.reset();
    // What was shown of the line belongs to it.
    open_.row.reset();
    open_.itemFrom.reset();
    // Outside code a blank line only closes what is open, so the empty lines right after it change
    // nothing: they are passed over in one jump.
    auto afterBlank = [&](std::size_t at, const Open::LineScan& s) {
        return open_.code || s.blanks.found() ? at : platform::runEnd(piece.substr(0, last + 1), at, '\n');
    };
    std::size_t from = afterBlank(nl + 1, open_.half);
    if (from < last) reader.lines = piece.substr(from, last - from);
    while (from <= last) {
        nl = piece.find('\n', from);
        const std::string_view line = piece.substr(from, nl - from);
        Open::LineScan scanned;
        scanned.feed(line, true);
        reader.read(line, scanned);
        from = afterBlank(nl + 1, scanned);
    }
    pending_.assign(piece.substr(last + 1));
    open_.half = {};
    showHalfLine();
}

std::vector<ReplyBlock> MarkdownReader::unfinished() const {
    // Inside a code block the half line already stands after the lines: the snapshot shares them.
    const Open::LineScan s = halfLine();
    if (open_.code && !isFence(pending_, s)) return {ReplyBlock::Code{open_.codeText}};
    Open copy = open_;
    std::vector<ReplyBlock> out;
    LineReader<std::vector<ReplyBlock>> reader{
        copy, out, open_.code ? std::nullopt : std::optional(shownHalfLine(open_)), {}, std::nullopt};
    reader.read(pending_, s);
    reader.closeOpen();
    reader.closeCode();
    return out;
}

std::vector<ReplyBlock> MarkdownReader::blocks() const {
    std::vector<ReplyBlock> out = finished_.toVector();
    for (auto& b : unfinished()) out.push_back(std::move(b));
    return out;
}

std::vector<ReplyBlock> replyBlocks(std::string_view text) { return MarkdownReader(text).blocks(); }

std::string plainText(const ReplyBlock& block) {
    return std::visit(
        [](const auto& b) -> std::string {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, ReplyBlock::Code>) {
                return b.text.str();
            } else if constexpr (std::is_same_v<T, ReplyBlock::Table>) {
                std::string out;
                auto row = [&](const ReplyBlock::Cells& cells) {
                    for (std::size_t i = 0; i < cells.size(); ++i) {
                        if (i) out += '\t';
                        appendPlainInline(out, cells[i]);
                    }
                };
                row(b.headers);
                for (const auto& r : b.rows) {
                    out += '\n';
                    row(r);
                }
                return out;
            } else if constexpr (std::is_same_v<T, ReplyBlock::List>) {
                std::string out;
                for (std::size_t i = 0; i < b.items.size(); ++i) {
                    if (i) out += '\n';
                    // A start near the top of 64 bits still counts on exactly: both are below 2^63.
                    if (b.ordered && b.start >= 0)
                        out += std::to_string(static_cast<uint64_t>(b.start) + i) + ".";
                    else if (b.ordered)
                        out += std::to_string(b.start + static_cast<int64_t>(i)) + ".";
                    else
                        out += "\u2022";
                    out += ' ';
                    appendPlainInline(out, b.items[i]);
                }
                return out;
            } else {
                return plainInline(b.text);
            }
        },
        block.value());
}

std::string plainReply(const std::vector<ReplyBlock>& blocks) {
    std::string out;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i) out += "\n\n";
        out += plainText(blocks[i]);
    }
    return out;
}

std::string plainReply(const ReplyBlocks& blocks) { return plainReply(blocks.blocks()); }

std::string plainReply(std::string_view text) { return plainReply(replyBlocks(text)); }

}  // namespace velto::kit

size_t std::hash<velto::kit::ReplyBlock>::operator()(const velto::kit::ReplyBlock& block) const noexcept {
    using B = velto::kit::ReplyBlock;
    const std::hash<std::string_view> text;
    size_t h = block.value().index();
    auto mix = [&h](size_t v) { h = h * 1000003u ^ v; };
    std::visit(
        [&](const auto& b) {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, B::Table>) {
                for (const auto& c : b.headers) mix(text(c));
                for (const auto& row : b.rows) {
                    mix(row.size());
                    for (const auto& c : row) mix(text(c));
                }
            } else if constexpr (std::is_same_v<T, B::List>) {
                mix(b.ordered);
                mix(static_cast<size_t>(b.start));
                for (const auto& i : b.items) mix(text(i));
            } else {
                mix(text(b.text));
            }
        },
        block.value());
    return h;
}
