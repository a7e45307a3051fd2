#pragma once
// A reply's markdown read into display blocks while it streams: closed blocks are frozen and shared by
// every snapshot, only the open block at the end is read again.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace velto::kit {

// Reads a sequence by position.
template <class Seq, class T>
class PositionIterator {
public:
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    PositionIterator() = default;
    PositionIterator(const Seq* s, std::size_t i) : s_(s), i_(i) {}
    const T& operator*() const { return (*s_)[i_]; }
    const T* operator->() const { return &(*s_)[i_]; }
    PositionIterator& operator++() { ++i_; return *this; }
    PositionIterator operator++(int) { auto t = *this; ++i_; return t; }
    bool operator==(const PositionIterator& o) const { return i_ == o.i_; }

private:
    const Seq* s_ = nullptr;
    std::size_t i_ = 0;
};

// Values in an append-only store that copies share: taking one copies a few pointers, never the values,
// and a copy stays readable on any thread while its holder goes on appending. A copy that appends past
// what it shares with another gets its own tail.
template <class T>
class SharedStore {
public:
    SharedStore() = default;
    SharedStore(std::vector<T> values);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T& operator[](std::size_t i) const;
    void push_back(T value);
    // Forgets the last value; the store keeps it for the copies that share it.
    void pop_back();
    // The first n values (n no more than size()), sharing the store.
    SharedStore prefix(std::size_t n) const;
    std::vector<T> toVector() const;
    // How many leading values this and `other` hold in the same slots, so they need no comparing.
    std::size_t sharedWith(const SharedStore& other) const;
    // The values from `i` (below size()) that lie side by side: where they start and how many.
    std::pair<const T*, std::size_t> runAt(std::size_t i) const;

    using iterator = PositionIterator<SharedStore, T>;
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size_}; }

    // Same contents, value by value (a reader's snapshots never need this).
    bool sameBlocks(const SharedStore& other) const;
    bool sameBlocks(const std::vector<T>& other) const;

private:
    struct Segment;
    std::vector<std::shared_ptr<Segment>> segments_;
    std::size_t size_ = 0;
};

// A sequence whose settled front lives in a shared store and whose back is held alone: an open table or
// list shares what it settled with every snapshot, and a snapshot's half line stays its own.
template <class T>
class SettledList {
public:
    SettledList() = default;
    SettledList(std::vector<T> values) : tail_(std::move(values)) {}
    SettledList(std::initializer_list<T> values) : tail_(values) {}

    std::size_t size() const { return head_.size() + tail_.size(); }
    bool empty() const { return head_.empty() && tail_.empty(); }
    const T& operator[](std::size_t i) const { return i < head_.size() ? head_[i] : tail_[i - head_.size()]; }
    const T& back() const { return (*this)[size() - 1]; }
    // The last value, taken out of the shared store first when it lies there.
    T& back() {
        if (tail_.empty()) {
            tail_.push_back(head_[head_.size() - 1]);
            head_.pop_back();
        }
        return tail_.back();
    }
    void push_back(T value) { tail_.push_back(std::move(value)); }
    void reserve(std::size_t n) { tail_.reserve(n); }
    // Adds a value straight to the shared store, as push_back then settle() would.
    void pushSettled(T value) {
        settle();
        head_.push_back(std::move(value));
    }
    // Moves the held values but the last `keep` into the shared store.
    void settle(std::size_t keep = 0) {
        if (tail_.size() <= keep) return;
        const auto moved = static_cast<std::ptrdiff_t>(tail_.size() - keep);
        for (auto it = tail_.begin(); it != tail_.begin() + moved; ++it) head_.push_back(std::move(*it));
        tail_.erase(tail_.begin(), tail_.begin() + moved);
    }

    using iterator = PositionIterator<SettledList, T>;
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }

    bool operator==(const SettledList& o) const {
        if (size() != o.size()) return false;
        // Run by run, so a long row costs no lookup per value.
        for (std::size_t i = head_.sharedWith(o.head_); i < size();) {
            const auto [a, n] = runAt(i);
            const auto [b, m] = o.runAt(i);
            const std::size_t k = std::min(n, m);
            if (!std::equal(a, a + k, b)) return false;
            i += k;
        }
        return true;
    }

private:
    std::pair<const T*, std::size_t> runAt(std::size_t i) const {
        if (i < head_.size()) return head_.runAt(i);
        return {tail_.data() + (i - head_.size()), size() - i};
    }

    SharedStore<T> head_;
    std::vector<T> tail_;
};

// Bytes that only grow, shared by copies: taking a copy or a prefix copies a pointer, never the bytes,
// and a copy stays readable on any thread while its holder goes on appending. A copy that appends past
// what it shares with another gets bytes of its own.
class GrowingText {
public:
    GrowingText() = default;
    GrowingText(std::string_view text) { append(text); }
    GrowingText(const std::string& text) : GrowingText(std::string_view(text)) {}
    GrowingText(const char* text) : GrowingText(std::string_view(text)) {}

    std::string_view view() const;
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void append(std::string_view more);
    // The first n bytes (n no more than size()), sharing them.
    GrowingText prefix(std::size_t n) const { return part(0, n); }
    // The n bytes from `from` (both held within size()), sharing them.
    GrowingText part(std::size_t from, std::size_t n) const;
    // Whether both read the very same bytes (no copy between them).
    bool sharesWith(const GrowingText& o) const { return buffer_ == o.buffer_ && start_ == o.start_ && size_ == o.size_; }

    friend bool operator==(const GrowingText& a, const GrowingText& b) { return a.sharesWith(b) || a.view() == b.view(); }
    friend bool operator==(const GrowingText& a, std::string_view b) { return a.view() == b; }
    friend std::string operator+(std::string_view a, const GrowingText& b) { return std::string(a).append(b.view()); }

private:
    struct Buffer;
    std::shared_ptr<Buffer> buffer_;
    std::size_t start_ = 0;
    std::size_t size_ = 0;
};

class ReplyBlock;
// Closed blocks, shared by every snapshot of a reader.
using FrozenBlocks = SharedStore<ReplyBlock>;

class ReplyBlock {
public:
    // A table row's cells; a half-received row shares those a bar closed with the reader.
    using Cells = SettledList<GrowingText>;
    struct Text {
        // Shared with the reader while the paragraph is open, so a snapshot doesn't copy it.
        GrowingText text;
        bool operator==(const Text&) const = default;
    };
    struct Heading {
        // Shared with the reader while it is the half line, so a snapshot doesn't copy it.
        GrowingText text;
        bool operator==(const Heading&) const = default;
    };
    struct Code {
        // Shared with the reader while the block is open, so a snapshot doesn't copy it.
        GrowingText text;
        bool operator==(const Code&) const = default;
    };
    struct Table {
        Cells headers;
        SettledList<Cells> rows;
        bool operator==(const Table&) const = default;
    };
    struct List {
        bool ordered = false;
        int64_t start = 1;
        // The item of the half line shares the reader's bytes.
        SettledList<GrowingText> items;
        bool operator==(const List&) const = default;
    };
    struct Quote {
        // Shared with the reader while the quote is open, so a snapshot doesn't copy it.
        GrowingText text;
        bool operator==(const Quote&) const = default;
    };
    using Value = std::variant<Text, Heading, Code, Table, List, Quote>;

    ReplyBlock() = default;
    template <class T>
        requires std::is_constructible_v<Value, T&&>
    ReplyBlock(T&& v) : value_(std::forward<T>(v)) {}

    static ReplyBlock text(std::string_view s) { return Text{GrowingText(s)}; }
    static ReplyBlock heading(std::string_view s) { return Heading{GrowingText(s)}; }
    static ReplyBlock code(std::string_view s) { return Code{GrowingText(s)}; }
    static ReplyBlock table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows);
    static ReplyBlock list(bool ordered, int64_t start, const std::vector<std::string>& items);
    static ReplyBlock quote(std::string_view s) { return Quote{GrowingText(s)}; }

    template <class T>
    const T* as() const { return std::get_if<T>(&value_); }
    const Value& value() const { return value_; }

    bool operator==(const ReplyBlock&) const = default;

private:
    Value value_;
};

struct ReplyBlocks {
    FrozenBlocks frozen;
    std::vector<ReplyBlock> live;
    int64_t source = 0;

    ReplyBlocks() = default;
    ReplyBlocks(FrozenBlocks frozen, std::vector<ReplyBlock> live, int64_t source)
        : frozen(std::move(frozen)), live(std::move(live)), source(source) {}
    // The first `finished` blocks frozen (held between 0 and the number of blocks), the rest live.
    ReplyBlocks(std::vector<ReplyBlock> blocks, int64_t finished, int64_t source);
    // A whole text, every block frozen, with a new source.
    explicit ReplyBlocks(std::string_view text);

    static int64_t newSource();
    static const ReplyBlocks& empty();

    std::size_t finished() const { return frozen.size(); }
    std::size_t count() const { return frozen.size() + live.size(); }
    std::vector<ReplyBlock> blocks() const;
    const ReplyBlock& operator[](std::size_t i) const { return i < frozen.size() ? frozen[i] : live[i - frozen.size()]; }
    bool isEmpty() const { return frozen.empty() && live.empty(); }

    // One source's frozen blocks only grow, so its frozen contents are never compared.
    bool operator==(const ReplyBlocks& o) const {
        return source == o.source && frozen.size() == o.frozen.size() && live == o.live;
    }
};

class MarkdownReader {
public:
    struct OpenList {
        bool ordered = false;
        int64_t start = 1;
        SettledList<GrowingText> items;
        bool operator==(const OpenList&) const = default;
    };
    struct OpenTable {
        ReplyBlock::Cells headers;
        SettledList<ReplyBlock::Cells> rows;
        bool operator==(const OpenTable&) const = default;
    };

    MarkdownReader();
    explicit MarkdownReader(std::string_view text);

    // Streamed text; only the new piece is searched for a line feed.
    void append(std::string_view piece);

    const FrozenBlocks& finished() const { return finished_; }
    int64_t source() const { return source_; }
    const std::string& pending() const { return pending_; }

    // The open blocks and the half-received line, read on a copy; the reader does not change.
    std::vector<ReplyBlock> unfinished() const;
    std::vector<ReplyBlock> blocks() const;
    ReplyBlocks snapshot() const { return ReplyBlocks(finished_, unfinished(), source_); }

    // The open state, compared by the tests that show `unfinished` leaves it alone.
    struct Open {
        // Where a text's characters that are not white space begin and end, kept as its bytes come: a
        // code point that a piece cuts is read again with the next bytes.
        struct Span {
            static constexpr std::size_t none = static_cast<std::size_t>(-1);
            std::size_t scanned = 0;
            // `none` until a character that is not white space is read: a plain number, tested on every
            // piece, where an optional's test is a call in the checked builds.
            std::size_t from = none;
            std::size_t to = 0;
            bool found() const { return from != none; }
            bool operator==(const Span&) const = default;
        };
        // What is known of a line while its bytes come, so a half line is never read again whole: where
        // it is trimmed of blanks, the run of digits at its start that may make a number marker, and
        // the spaces after a marker (or the blanks after a quote's ">").
        struct LineScan {
            enum class Lead { none, bullet, number, quote };
            Span blanks;
            std::size_t digits = 0;  // where the run of digits ends, as far as read
            bool digitsDone = false;
            bool asciiDigits = true;
            bool numberFits = true;
            int64_t number = 0;
            Lead lead = Lead::none;
            std::size_t leadEnd = 0;
            std::size_t gap = 0;  // the first byte after the lead that is not skipped, as far as read
            // Reads the bytes past those already read; unless `whole`, a code point cut at the end waits.
            void feed(std::string_view line, bool whole);
            bool operator==(const LineScan&) const = default;
        };
        // A half line's cells while it reads as a table row, kept as its bytes come: those a bar closed,
        // shared with snapshots, whether they all read as separators, and where the last one's
        // characters that are not blanks begin and end.
        struct RowScan {
            RowScan() = default;
            // The row's first bar at `bar`.
            explicit RowScan(std::size_t bar) : searched(bar + 1), cellFrom(bar + 1) { last.scanned = bar + 1; }
            std::size_t searched = 0;  // bytes searched for a bar
            std::size_t cellFrom = 0;  // the last cell's first byte, after the last bar
            ReplyBlock::Cells cells;
            bool separators = true;
            Span last;
            // The end of the last cell's ":---", as far as read: a separator's shape, but for a ':' after.
            std::size_t dashEnd = 0;
            bool dashDone = false;
            // Reads the bytes past those already read, which `bytes` holds too; unless `whole`, a code point
            // cut at the end waits.
            void feed(std::string_view line, const GrowingText& bytes, bool whole);
            // Whether the last cell reads as a separator ("---", ":-:").
            bool lastIsSeparator(std::string_view line) const;
            bool operator==(const RowScan&) const = default;
        };
        // The open paragraph's lines joined as they come, then a line feed and the half line, which
        // goes on the paragraph unless its line feed says otherwise: a snapshot shares the bytes.
        GrowingText text;
        std::size_t textLines = 0;
        // The bytes of text that are whole lines, and the span over the text and over those alone.
        std::size_t textLength = 0;
        Span textSpan;
        Span linesSpan;
        std::optional<OpenTable> table;
        std::optional<OpenList> list;
        // The open quote's lines, each trimmed, joined as they come; while a quote line is half read its
        // trimmed part so far stands after them, starting at `quoteFrom` of the half line.
        GrowingText quote;
        std::size_t quoteLines = 0;
        std::size_t quoteLength = 0;
        std::optional<std::size_t> quoteFrom;
        // Inside a code block: how many lines it has.
        std::optional<std::size_t> code;
        // The code block's lines joined as they come; while a line is half read, the reader puts a line
        // feed and the half line after them, so a snapshot shares the bytes rather than copying them.
        GrowingText codeText;
        // The bytes of codeText that are whole lines.
        std::size_t codeLength = 0;
        // What is known of the half line.
        LineScan half;
        std::optional<RowScan> row;
        // The open list's last item, a blank and the half line from its `itemFrom`, while the half line
        // may go on the item: a snapshot shares the bytes.
        GrowingText itemText;
        std::optional<std::size_t> itemFrom;
        bool operator==(const Open&) const = default;
    };
    const Open& open() const { return open_; }

private:
    // Puts the half line after the open code block's, paragraph's or quote's lines.
    void showHalfLine();
    // What is known of the half line, reading a code point cut at its end as bytes that don't read.
    Open::LineScan halfLine() const;

    FrozenBlocks finished_;
    Open open_;
    std::string pending_;
    int64_t source_ = 0;
};

// The blocks of a whole text.
std::vector<ReplyBlock> replyBlocks(std::string_view text);
// Each block's plain text, joined by two line feeds.
std::string plainReply(std::string_view text);
std::string plainReply(const std::vector<ReplyBlock>& blocks);
std::string plainReply(const ReplyBlocks& blocks);
std::string plainText(const ReplyBlock& block);
// The visible text of inline markdown: marks, code-span backticks and link targets gone, white space kept.
std::string plainInline(std::string_view text);
// The same, put after `out`: a text without marks is copied once.
void appendPlainInline(std::string& out, std::string_view text);

}  // namespace velto::kit

// Over the case and its payload.
template <>
struct std::hash<velto::kit::ReplyBlock> {
    size_t operator()(const velto::kit::ReplyBlock& block) const noexcept;
};
