#pragma once
// Text helpers of the deep links: ASCII case folding and percent-encoding of UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace velto::kit::links {

std::string lower(std::string_view text);
// Every byte but ASCII letters, digits and "-", ".", "_", "~" as %XX, so "/", "&" and "=" read back whole.
std::string percentEncode(std::string_view text);
// None when an escape is broken or the bytes it gives are not UTF-8.
std::optional<std::string> percentDecode(std::string_view text);
// The text would be taken whole by a URL parser: printable ASCII that a URL may hold, every "%" escaping
// two hex digits.
bool isUrlText(std::string_view text);

}  // namespace velto::kit::links
