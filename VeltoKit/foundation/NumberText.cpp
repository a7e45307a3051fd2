/*
 * Formats doubles and moments as the shortest decimal text that reads back to the same value.
 */
#include "VeltoKit/foundation/NumberText.h"

#include <charconv>
#include <cmath>

namespace velto::kit {

std::string numberText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    double size = std::fabs(value);
    // Zero is tested apart because it lies below the lower bound yet is written "0.0"; 0.00001
    // gets an exponent.
    bool plain = size == 0 || (size >= 1e-4 && size < 9007199254740992.0);
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                   plain ? std::chars_format::fixed : std::chars_format::scientific);
    std::string out(buffer, ec == std::errc() ? end : buffer);
    // Fixed form writes 1200 without a point, so ".0" is added.
    if (plain && out.find('.') == std::string::npos) out += ".0";
    return out;
}

std::string secondsText(const std::optional<platform::Date>& at) {
    // Fixed form never uses an exponent, and the largest double needs 309 digits.
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, at ? at->unixSeconds() : 0.0, std::chars_format::fixed);
    std::string text(buf, ec == std::errc() ? end : buf);
    if (text.find_first_of(".na") == std::string::npos) text += ".0";  // "nan" and "inf" have no point to add
    return text;
}

}  // namespace velto::kit
