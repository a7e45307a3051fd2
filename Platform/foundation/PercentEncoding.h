#pragma once
// Percent-encoding of bytes in addresses (RFC 3986 2.1), one encoder whatever set a part keeps, and the
// one decoder in its strict and lenient forms.

#include <optional>
#include <string>
#include <string_view>

namespace velto::platform {

// RFC 3986's unreserved punctuation; ASCII letters and digits are always kept.
inline constexpr std::string_view unreservedPunctuation = "-._~";

// The bytes with every byte but ASCII letters, digits and those in `keptPunctuation` written "%XX"
// (capital digits).
std::string percentEncoded(std::string_view bytes, std::string_view keptPunctuation = unreservedPunctuation);

// Every "%XX" read back (either case); none when a "%" lacks two hex digits.
std::optional<std::string> percentDecodeStrict(std::string_view text);
// The same, and none when the bytes it gives aren't UTF-8.
std::optional<std::string> percentDecodeStrictUtf8(std::string_view text);
// Every "%XX" read back (either case); a "%" without two hex digits stays as written.
std::string percentDecodeLenient(std::string_view text);

}  // namespace velto::platform
