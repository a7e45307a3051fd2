#pragma once
// The kit's time words: how long ago a moment was ("just now", "5 min ago", "3 hr ago", "2 days ago"),
// and the short wording of a duration of work ("59s", "12m", "2h 3m").

#include <string>

#include "Platform/foundation/Date.h"

namespace velto::kit {

namespace TimeShown {
// Each step rounds the step before it (halves away from zero): seconds, minutes, hours, days. A moment
// under a minute ago, or in the future, is "just now".
std::string relative(platform::Date date, platform::Date now);
}  // namespace TimeShown

// Seconds truncated to whole ones (a negative number counts as 0): "59s" under a minute, "59m" under an
// hour, else "2h 3m". Callers pass finite durations.
std::string shortWorkTime(double seconds);

}  // namespace velto::kit
