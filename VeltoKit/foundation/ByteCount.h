#pragma once
// A size in bytes as file browsers write it.

#include <cstdint>
#include <string>

namespace velto::kit {

// Decimal units: "Zero KB", "1 byte", "999 bytes", "12 KB", "1.5 MB", "2.35 GB"; a size that rounds up to
// 1000 of a unit is written in the next one.
std::string byteCountWords(std::int64_t bytes);

}  // namespace velto::kit
