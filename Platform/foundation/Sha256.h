#pragma once
// SHA-256 of a byte string, for names derived from secrets (storage keys) where loading a whole crypto
// library would cost a small program more memory than everything else it does.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velto::platform {

std::array<std::uint8_t, 32> sha256(std::string_view bytes);
// Lower-case hex of the whole digest.
std::string sha256Hex(std::string_view bytes);

}  // namespace velto::platform
