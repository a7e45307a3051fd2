#pragma once
// A reply's markdown read into display blocks while it streams: closed blocks are frozen and shared by
// every snapshot, only the open block at the end is read again.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velto::kit {

class ReplyBlock {
public:
    struct Text {
        std::string text;
        bool operator==(const Text&) const = default;
    };
    struct Heading {
        std::string text;
        bool operator==(const Heading&) const = default;
    };
    struct Code {
        std::string text;
        bool operator==(const Code&) const = default;
    };
    struct Table {
        std::vector<std::string> headers;
        std::vector<std::vector<std::string>> rows;
        bool operator==(const Table&) const = default;
    };
    struct List {
        bool ordered = false;
        int64_t start = 1;
        std::vector<std::string> items;
        bool operator==(const List&) const = default;
    };
    struct Quote {
        std::string text;
        bool operator==(const Quote&) const = default;
    };
    using Value = std::variant<Text, Heading, Code, Table, List, Quote>;

    ReplyBlock() = default;
    template <class T>
        requires std::is_constructible_v<Value, T&&>
    ReplyBlock(T&& v) : value_(std::forward<T>(v)) {}

    static ReplyBlock text(std::string s) { return Text{std::move(s)}; }
    static ReplyBlock heading(std::string s) { return Heading{std::move(s)}; }
    static ReplyBlock code(std::string s) { return Code{std::move(s)}; }
    static ReplyBlock table(std::vector<std::string> headers, std::vector<std::vector<std::string>> rows) {
        return Table{std::move(headers), std::move(rows)};
    }
    static ReplyBlock list(bool ordered, int64_t start, std::vector<std::string> items) {
        return List{ordered, start, std::move(items)};
    }
    static ReplyBlock quote(std::string s) { return Quote{std::move(s)}; }

    template <class T>
    const T* as() const { return std::get_if<T>(&value_); }
    const Value& value() const { return value_; }

    bool operator==(const ReplyBlock&) const = default;

private:
    Value value_;
};

// Closed blocks in an append-only store that snapshots share: taking them copies a few pointers, never
// the blocks, and a snapshot stays readable on any thread while its reader goes on appending. A copied
// reader that appends past what it shares with another gets its own tail.
class FrozenBlocks {
public:
    FrozenBlocks() = default;
    FrozenBlocks(std::vector<ReplyBlock> blocks);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const ReplyBlock& operator[](std::size_t i) const;
    void push_back(ReplyBlock block);
    // The first n blocks (n no more than size()), sharing the store.
    FrozenBlocks prefix(std::size_t n) const;
    std::vector<ReplyBlock> toVector() const;

    class iterator {
    public:
        using value_type = ReplyBlock;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const FrozenBlocks* b, std::size_t i) : b_(b), i_(i) {}
        const ReplyBlock& operator*() const { return (*b_)[i_]; }
        const ReplyBlock* operator->() const { return &(*b_)[i_]; }
        iterator& operator++() { ++i_; return *this; }
        iterator operator++(int) { auto t = *this; ++i_; return t; }
        bool operator==(const iterator& o) const { return i_ == o.i_; }

    private:
        const FrozenBlocks* b_ = nullptr;
        std::size_t i_ = 0;
    };
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size_}; }

    // Same contents, block by block (a reader's snapshots never need this).
    bool sameBlocks(const FrozenBlocks& other) const;
    bool sameBlocks(const std::vector<ReplyBlock>& other) const;

private:
    struct Segment;
    std::vector<std::shared_ptr<Segment>> segments_;
    std::size_t size_ = 0;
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
        std::vector<std::string> items;
        bool operator==(const OpenList&) const = default;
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
        std::vector<std::string> text;
        std::vector<std::vector<std::string>> table;
        std::optional<OpenList> list;
        std::vector<std::string> quote;
        std::optional<std::vector<std::string>> code;
        // The open code block's lines joined as they come, so a snapshot copies it once.
        std::string codeText;
        bool operator==(const Open&) const = default;
    };
    const Open& open() const { return open_; }

private:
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

}  // namespace velto::kit

// Over the case and its payload.
template <>
struct std::hash<velto::kit::ReplyBlock> {
    size_t operator()(const velto::kit::ReplyBlock& block) const noexcept;
};
