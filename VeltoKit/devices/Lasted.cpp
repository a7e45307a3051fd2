/*
 * Words an optional moment through TimeShown, with "never" for none.
 */
#include "VeltoKit/devices/Lasted.h"

#include "VeltoKit/foundation/TimeShown.h"

namespace velto::kit {

std::string lasted(const std::optional<platform::Date>& date, platform::Date now) {
    if (!date) return "never";
    std::string words = TimeShown::relative(*date, now);
    // Handled first because it has no " ago" to cut.
    if (words == "just now") return "under a minute";
    static constexpr std::string_view ago = " ago";
    // Searching resumes where the cut was made; "5 min ago" becomes "5 min".
    for (auto at = words.find(ago); at != std::string::npos; at = words.find(ago, at)) words.erase(at, ago.size());
    return words;
}

std::string ago(const std::optional<platform::Date>& date, platform::Date now) {
    return date ? TimeShown::words(*date, now) : "never";
}

}  // namespace velto::kit
