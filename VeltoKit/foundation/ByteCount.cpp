/*
 * Writes a byte count as short text, stepping up a unit until the rounded number is below 1000.
 */
#include "VeltoKit/foundation/ByteCount.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace velto::kit {

std::string byteCountWords(std::int64_t bytes) {
    if (bytes == 0) return "Zero KB";
    if (bytes == 1) return "1 byte";
    if (bytes > -1000 && bytes < 1000) return std::to_string(bytes) + " bytes";
    static constexpr std::array<std::string_view, 6> units{"KB", "MB", "GB", "TB", "PB", "EB"};
    static constexpr std::array<int, 6> decimals{0, 1, 2, 2, 2, 2};
    // Made a double before taking the size, as the lowest 64-bit value has no positive
    // counterpart.
    double value = std::abs(static_cast<double>(bytes)) / 1000.0;
    std::size_t unit = 0;
    for (;;) {
        double scale = std::pow(10.0, decimals[unit]);
        double rounded = std::round(value * scale) / scale;
        // Tested after rounding: 999950 bytes is 999.95, which rounds to 1000 KB, so it moves on
        // and becomes "1 MB". The last unit ends the loop.
        if (rounded < 1000.0 || unit + 1 == units.size()) {
            char text[64];
            std::snprintf(text, sizeof text, "%.*f", decimals[unit], rounded);
            std::string number(text);
            // Without a point, zeros count: "100" must stay.
            if (number.find('.') != std::string::npos) {
                while (number.back() == '0') number.pop_back();
                if (number.back() == '.') number.pop_back();
            }
            return (bytes < 0 ? "-" : "") + number + " " + std::string(units[unit]);
        }
        value /= 1000.0;
        ++unit;
    }
}

}  // namespace velto::kit
