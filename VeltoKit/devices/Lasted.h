#pragma once
// How long ago a moment was, without the "ago": "under a minute", "5 min", "3 hr", "2 days"; "never"
// for no moment.

#include <optional>
#include <string>

#include "Platform/foundation/Date.h"

namespace velto::kit {

std::string lasted(const std::optional<platform::Date>& date, platform::Date now);

}  // namespace velto::kit
