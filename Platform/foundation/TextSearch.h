#pragma once
// The platform's locale-aware "standard" search: does a text contain another, ignoring case and
// diacritics, in the user's locale.

#include <string_view>

namespace velto::platform {

// Whether `text` holds `query` at primary strength, in `locale` (the process's default when none). An
// empty query is found in any text. Safe from any thread.
bool standardContains(std::string_view text, std::string_view query, const char* locale = nullptr);

}  // namespace velto::platform
