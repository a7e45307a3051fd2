#pragma once
// Whether fuzz bytes are one JSON document at all. Bytes that aren't fail every JSON decode in the same
// parser the same way, before any reader runs, so a harness learns it once and runs on them only the
// readers that take other forms too (lines, plain text, event names that carry no data).

#include <string_view>

#include "Platform/foundation/Json.h"

namespace velto::fuzz {

inline bool parsesAsJson(std::string_view bytes) {
    return platform::json::decodeWith<bool>(bytes, [](const platform::json::Val&) { return true; }).ok();
}

}  // namespace velto::fuzz
