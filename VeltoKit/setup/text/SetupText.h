#pragma once
// Text pieces that the set-up, away and backup rules share: lines, blanks and user-perceived characters.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velto::kit::setup {

// The pieces between line ends (LF, CR, CR LF as one, VT, FF, U+0085, U+2028, U+2029), empty ones dropped.
std::vector<std::string_view> splitLines(std::string_view text);

// Without blanks (tabs and space separators, not line ends) at either end.
std::string_view trimBlanks(std::string_view text);
// Without white space or line ends at either end.
std::string_view trimWhitespace(std::string_view text);

// The text with invalid UTF-8 sequences replaced by U+FFFD.
std::string validUtf8(std::string_view bytes);

}  // namespace velto::kit::setup
