/*
 * Forgets reports at least 60 seconds old before it decides, then refuses a key still remembered
 * or a twenty-first report; a refusal records nothing, so asking again doesn't lengthen the wait.
 */
#include "VeltoKit/history/ErrorReportGate.h"

#include <algorithm>

namespace velto::kit {

bool ErrorReportGate::mayReport(std::string_view key, platform::Date now) {
    auto aged = [now](platform::Date t) { return (now - t).count() >= 60; };
    sent.erase(std::remove_if(sent.begin(), sent.end(), aged), sent.end());
    std::erase_if(lastSent, [&](const auto& entry) { return aged(entry.second); });
    if (lastSent.find(key) != lastSent.end()) return false;
    if (sent.size() >= perMinute) return false;
    lastSent.insert_or_assign(std::string(key), now);
    sent.push_back(now);
    return true;
}

}  // namespace velto::kit
