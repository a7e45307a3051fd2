#pragma once
// The text rules the home library's lists share: the search text (blanks trimmed at both ends, lowered)
// found as a plain substring of a lowered field.

#include <string>
#include <string_view>
#include <vector>

namespace velto::kit::library {

// Tabs and space separators trimmed at both ends (line breaks stay), then lowered.
std::string searchText(std::string_view query);
// An empty search matches anything.
bool matches(std::string_view field, std::string_view search);
// The pieces between runs of Unicode white space (line breaks too), empty ones dropped.
std::vector<std::string> whiteSpaceWords(std::string_view text);
// Whether the text has a letter with case and equals its own lower (upper) case form; text without case
// is neither.
bool isAllLower(std::string_view text);
bool isAllUpper(std::string_view text);

}  // namespace velto::kit::library
