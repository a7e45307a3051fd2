#pragma once
// Whole numbers read from text, one rule for every reader.

#include <cstdint>
#include <optional>
#include <string_view>

namespace velto::platform {

// Which sign may lead the digits.
enum class IntegerSign { plusOrMinus, plusOnly, none };

// The decimal whole number the text is, whole: at most one sign as `sign` allows, then ASCII digits only
// (no blank, no "0x"; leading zeros are fine). None when it doesn't fit 64 bits.
std::optional<std::int64_t> readInteger(std::string_view text, IntegerSign sign = IntegerSign::plusOrMinus);

}  // namespace velto::platform
