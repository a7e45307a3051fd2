#pragma once
// Full lower-casing without a locale, as the approval texts use it.

#include <string>
#include <string_view>

namespace velto::kit::approvals {

std::string fullLowered(std::string_view text);

}  // namespace velto::kit::approvals
