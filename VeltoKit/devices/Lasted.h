#pragma once
// The time words of an optional moment: how long ago it was without the "ago" ("under a minute", "5 min",
// "3 hr", "2 days"), or in the user's time style; "never" for no moment.

#include <optional>
#include <string>

#include "Platform/foundation/DateValue.h"

namespace velto::kit {

std::string lasted(const std::optional<platform::Date>& date, platform::Date now);
// The words of the user's chosen time style.
std::string ago(const std::optional<platform::Date>& date, platform::Date now);

}  // namespace velto::kit
