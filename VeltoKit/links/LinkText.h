#pragma once
// Text rules of the deep links: the text a URL parser takes whole.

#include <string_view>

namespace velto::kit::links {

// The text would be taken whole by a URL parser: printable ASCII that a URL may hold, every "%" escaping
// two hex digits.
bool isUrlText(std::string_view text);

}  // namespace velto::kit::links
