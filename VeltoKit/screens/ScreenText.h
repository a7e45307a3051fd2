#pragma once
// The one rule for texts put into a screen snapshot: one line, trimmed, money masked, cut with "…".

#include <string>
#include <string_view>
#include <vector>

namespace velto::kit::ScreenText {

inline constexpr int maxRows = 30;
// For the code that fills `errors`; the kit applies it nowhere.
inline constexpr int maxErrors = 5;
inline constexpr int rowLimit = 80;
inline constexpr int errorLimit = 160;

// `limit` is at least 1; it counts characters as the user sees them.
std::string clean(std::string_view text, int limit);
// Each cleaned with 80 (`rows`) or 160 (`errors`) characters; empty ones dropped, order kept.
std::vector<std::string> rows(const std::vector<std::string>& texts);
std::vector<std::string> errors(const std::vector<std::string>& texts);

}  // namespace velto::kit::ScreenText
