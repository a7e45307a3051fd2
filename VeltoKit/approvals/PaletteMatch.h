#pragma once
// How well a typed query matches a palette text: exact, prefix, inside, or loosely letter by letter.
// Texts are compared without case, accents or width, and lengths count characters as the user sees them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::kit {

// A text folded for matching (no locale) and trimmed at both ends; fold a query once for many texts.
class PaletteText {
public:
    explicit PaletteText(std::string_view text);
    // A text only ever matched against, never a query: it skips the loose form a query keeps ready.
    static PaletteText matchedAgainst(std::string_view text);

    bool empty() const { return chars_.empty(); }
    // Whether the text before folding was white space and line ends only (a palette's blank query).
    bool blank() const { return blank_; }
    std::size_t length() const { return everyPlace_ ? chars_.size() : starts_.empty() ? 0 : starts_.size() - 1; }

private:
    friend struct PaletteMatch;
    PaletteText() = default;
    PaletteText(std::string_view text, bool query);
    // `ascii`: the text's bytes when it is ASCII and not empty (each byte then one of chars_), else empty.
    void segment(std::string_view ascii = {});
    PaletteText withoutWhite() const;
    // Where the i-th character starts in chars_ (chars_.size() for the one after the last).
    std::size_t start(std::size_t i) const { return everyPlace_ ? i : starts_[i]; }

    std::u32string chars_;
    std::vector<std::uint32_t> starts_;  // where each character starts in chars_, then chars_.size()
    // Every code point starts a character: starts_ may then be left empty.
    bool everyPlace_ = false;
    bool spaced_ = false;  // white space inside
    bool blank_ = false;
    // The text without its white space, as a loose match reads a query; none when it has none inside
    // or was folded as a text only.
    std::shared_ptr<const PaletteText> letters_;
};

struct PaletteMatch {
    // 1000 exact, 701-800 a prefix, 401-500 at a word's start, 301-400 inside a word, 1-200 loosely (only
    // when `loosely`); none for no match or an empty query or text.
    static std::optional<int> score(std::string_view query, std::string_view text, bool loosely);
    static std::optional<int> score(const PaletteText& query, const PaletteText& text, bool loosely);
    // The loose score alone, for a caller that already found no other match.
    static std::optional<int> looseScore(const PaletteText& query, const PaletteText& text);
};

}  // namespace velto::kit
