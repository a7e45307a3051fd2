/*
 * Reads a stamp's text as a moment, passing absence through.
 */
#include "VeltoConnect/connect/IsoDate.h"

#include "Platform/foundation/Date.h"

namespace velto::connect {

std::optional<platform::Date> isoDate(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    // A stamp ending "05.25Z" is settled here; "05Z" goes on.
    if (auto d = platform::iso8601::withFraction(*text)) return d;
    return platform::iso8601::withoutFraction(*text);
}

}  // namespace velto::connect
