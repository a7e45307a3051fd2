#pragma once
// Checks and repairs of UTF-8 text that comes from outside (process output, file names, links).

#include <string>
#include <string_view>

namespace velto::platform {

bool isValidUtf8(std::string_view bytes);

// The bytes with every invalid sequence replaced by U+FFFD.
std::string utf8WithReplacement(std::string_view bytes);

}  // namespace velto::platform
