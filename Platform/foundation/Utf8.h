#pragma once
// Checks and repairs of UTF-8 text that comes from outside (process output, file names, links).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace velto::platform {

bool isValidUtf8(std::string_view bytes);

// The bytes with every invalid sequence replaced by U+FFFD.
std::string utf8WithReplacement(std::string_view bytes);

// The text without white space and line breaks in Unicode's sense (U+00A0, U+2028 and their kind) at
// either end; an invalid sequence stops the trimming.
std::string_view trimWhitespace(std::string_view text);
// The same for blanks only: tabs and space separators, not line breaks.
std::string_view trimBlanks(std::string_view text);

// Characters as the user sees them (extended grapheme clusters).
std::size_t graphemeCount(std::string_view text);
// The first `count` such characters.
std::string_view graphemePrefix(std::string_view text, std::size_t count);
// Each such character's bytes [start, end), in order, until `f` returns false.
void eachGrapheme(std::string_view text, const std::function<bool(std::size_t start, std::size_t end)>& f);

}  // namespace velto::platform
