#pragma once
// Base64 of RFC 4648 §4: the standard alphabet, padded, one line. Decoding is strict: any character outside
// the alphabet, a missing or misplaced "=", a length that isn't a multiple of four, or bits left over in the
// last group make the text unreadable, so a text decodes only if it is what encoding gives.

#include <optional>
#include <string>
#include <string_view>

namespace velto::platform {

std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace velto::platform
