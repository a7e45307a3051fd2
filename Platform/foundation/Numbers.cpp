/*
 * Reads a 64-bit decimal by checking sign and digits first, then letting from_chars convert.
 */
#include "Platform/foundation/Numbers.h"

#include <charconv>

namespace velto::platform {

std::optional<std::int64_t> readInteger(std::string_view text, IntegerSign sign) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        if (sign == IntegerSign::none || (digits.front() == '-' && sign == IntegerSign::plusOnly)) return std::nullopt;
        digits.remove_prefix(1);
        // from_chars reads a "-" but no "+".
        if (text.front() == '+') text = digits;
    }
    // Catches a second sign: "+-5" is "-5" by now, which from_chars alone would accept.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::int64_t value = 0;
    // `text` keeps its "-", so -9223372036854775808 fits although its digits alone would overflow.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace velto::platform
