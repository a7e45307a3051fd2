#pragma once
// Writing records: nlohmann's ordered_json keeps declaration order; `json` where sorted keys are wanted.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/foundation/JsonFwd.h"

namespace velto::platform::json {

// An optional field that holds none is left out.
template <class J, class T>
void putOptional(J& out, const char* key, const std::optional<T>& value) {
    if (value) out[key] = *value;
}

// The platform's encoder writes "/" as "\/"; where a peer or a stored file expects that form.
std::string escapeSlashes(std::string_view encoded);

// The deepest nesting a document may have, as the simdjson readers allow: copying or writing a value
// recurses once per level, so a deeper one would run the stack out.
inline constexpr std::size_t deepestNesting = 1024;

// The whole document as a value to change and write back, or nothing when it isn't JSON or nests
// deeper than `deepestNesting`.
std::optional<nlohmann::json> parseForChange(std::string_view text);

// Compact text of a value, as the platform's encoder writes it (no spaces).
template <class J>
std::string text(const J& value) {
    return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

}  // namespace velto::platform::json
