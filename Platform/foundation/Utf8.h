#pragma once
// Checks and repairs of UTF-8 text that comes from outside (process output, file names, links).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::platform {

bool isValidUtf8(std::string_view bytes);

// One code point read from the text at byte `at` (before its end), by the rule `isValidUtf8` checks:
// an overlong form, a surrogate, a value past U+10FFFF, a sequence cut short or a stray continuation
// byte reads as none, and `next` steps over its maximal ill-formed part (what U+FFFD repair replaces).
struct CodePoint {
    std::optional<char32_t> point;
    std::size_t next = 0;
};
CodePoint readCodePoint(std::string_view text, std::size_t at);
// The code point's UTF-8 bytes; empty for a surrogate or a value past U+10FFFF, which UTF-8 can't hold.
std::string codePointUtf8(char32_t point);

// How many bytes of the text a cut at `most` keeps so that it falls on a character's edge: the whole text
// when it fits, else `most` stepped back over continuation bytes (0x80 to 0xBF). Inline, for the cells of
// a terminal's screen.
constexpr std::size_t cutAtCharacterEdge(std::string_view text, std::size_t most) {
    if (text.size() <= most) return text.size();
    std::size_t cut = most;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

// The bytes with every invalid sequence replaced by U+FFFD.
std::string utf8WithReplacement(std::string_view bytes);

// The platform's white space, the one set the kit trims and splits text at: blanks and line breaks in
// Unicode's sense (U+00A0, U+2003, U+3000, U+2028 and their kind).
bool isWhitespace(char32_t c);
// Blanks: tabs and space separators, not line breaks.
bool isBlank(char32_t c);
// Line breaks: line feed, vertical tab, form feed, carriage return, U+0085, U+2028, U+2029.
bool isLineBreak(char32_t c);
// The controls of the text's direction: the marks (U+200E, U+200F, U+061C), embeddings and overrides
// (U+202A to U+202E) and isolates (U+2066 to U+2069). Text from outside that holds one shows in another
// order than it reads.
bool isDirectionControl(char32_t c);

// The pieces of the text between runs of white space, or of line breaks only; empty pieces dropped.
// An invalid sequence is part of a piece. With `most`, the reading stops at that many pieces.
std::vector<std::string_view> splitAtWhitespace(std::string_view text, std::size_t most = SIZE_MAX);
std::vector<std::string_view> splitAtLineBreaks(std::string_view text, std::size_t most = SIZE_MAX);
// The lines of the text, split at each line break (a carriage return and line feed are one), empty lines
// kept: a text without a break is one line, an empty text one empty line.
std::vector<std::string_view> lines(std::string_view text);

// The text without white space and line breaks in Unicode's sense (U+00A0, U+2028 and their kind) at
// either end; an invalid sequence stops the trimming.
std::string_view trimWhitespace(std::string_view text);
// The same for blanks only: tabs and space separators, not line breaks.
std::string_view trimBlanks(std::string_view text);
// The text without the characters `trimmed` picks at either end, at its start only, at its end only; an
// invalid sequence stops it.
std::string_view trimIf(std::string_view text, const std::function<bool(char32_t)>& trimmed);
std::string_view trimStartIf(std::string_view text, const std::function<bool(char32_t)>& trimmed);
std::string_view trimEndIf(std::string_view text, const std::function<bool(char32_t)>& trimmed);
// The text without the characters of `set` at either end; an invalid sequence stops it.
std::string_view trimCharacters(std::string_view text, std::u32string_view set);

// Characters as the user sees them (extended grapheme clusters).
std::size_t graphemeCount(std::string_view text);
// The first `count` such characters.
std::string_view graphemePrefix(std::string_view text, std::size_t count);
// Each such character's bytes [start, end), in order, until `f` returns false.
void eachGrapheme(std::string_view text, const std::function<bool(std::size_t start, std::size_t end)>& f);
// The same with a character of more than `longest` bytes (at least 4) cut into pieces of at most that
// many, at code point boundaries: text from outside can't make one character endless.
void eachGrapheme(std::string_view text, std::size_t longest,
                  const std::function<bool(std::size_t start, std::size_t end)>& f);

}  // namespace velto::platform
