#pragma once
// UTF-8 as a terminal meets it: anything ill-formed reads as U+FFFD.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velto::kit {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Writes the scalar's UTF-8 bytes into `out` (room for 4) and gives their count.
std::size_t encodeUtf8(char32_t scalar, char* out);
void appendUtf8(std::string& out, char32_t scalar);

// The scalar that the bytes spell when they are exactly one well-formed character, else U+FFFD.
char32_t decodeOneUtf8(const std::uint8_t* bytes, std::size_t count);

// The bytes as valid UTF-8, each maximal ill-formed part replaced by U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

}  // namespace velto::kit
