#include "VeltoKit/foundation/TimeShown.h"

#include <algorithm>
#include <cmath>

namespace velto::kit {

std::string TimeShown::relative(platform::Date date, platform::Date now) {
    const double seconds = std::round((now - date).count());
    if (seconds < 60) return "just now";
    const double minutes = std::round(seconds / 60);
    if (minutes < 60) return std::to_string(static_cast<long long>(minutes)) + " min ago";
    const double hours = std::round(minutes / 60);
    if (hours < 48) return std::to_string(static_cast<long long>(hours)) + " hr ago";
    return std::to_string(static_cast<long long>(std::round(hours / 24))) + " days ago";
}

std::string shortWorkTime(double seconds) {
    long long whole = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(std::min(seconds, 9.2e18)) : 0;
    if (whole < 60) return std::to_string(whole) + "s";
    if (whole < 3600) return std::to_string(whole / 60) + "m";
    return std::to_string(whole / 3600) + "h " + std::to_string(whole % 3600 / 60) + "m";
}

}  // namespace velto::kit
