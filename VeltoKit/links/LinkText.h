#pragma once
// Text rules of the deep links: strict percent-decoding of UTF-8 and the text a URL parser takes whole.

#include <optional>
#include <string>
#include <string_view>

namespace velto::kit::links {

// None when an escape is broken or the bytes it gives are not UTF-8.
std::optional<std::string> percentDecode(std::string_view text);
// The text would be taken whole by a URL parser: printable ASCII that a URL may hold, every "%" escaping
// two hex digits.
bool isUrlText(std::string_view text);

}  // namespace velto::kit::links
