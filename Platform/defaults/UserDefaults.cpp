/*
 * Typed reads on top of the virtual get(): each fetches the value once and checks its kind before
 * converting, so a mismatch gives nothing instead of throwing.
 */
#include "Platform/defaults/UserDefaults.h"

#include <nlohmann/json.hpp>

namespace velto::platform {

std::optional<bool> UserDefaults::getBool(std::string_view key) const {
    auto v = get(key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<std::int64_t> UserDefaults::getInt(std::string_view key) const {
    auto v = get(key);
    if (!v) return std::nullopt;
    // is_number_integer() is true for unsigned values too, so those are sent to the range check
    // below.
    if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<std::int64_t>();
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        // 9223372036854775807 still fits; one more gives nothing.
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    return std::nullopt;
}

std::optional<double> UserDefaults::getDouble(std::string_view key) const {
    auto v = get(key);
    // Integers pass too: a stored 3 reads as 3.0.
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

std::optional<std::string> UserDefaults::getString(std::string_view key) const {
    auto v = get(key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

}  // namespace velto::platform
