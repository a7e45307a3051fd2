#pragma once
// How often an app reports its errors to the hub's log: the same report at most once a minute, and at
// most 20 reports a minute in all. Owned by whoever reports, used from one thread.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"

namespace velto::kit {

struct ErrorReportGate {
    static constexpr std::size_t perMinute = 20;

    // Per report key, when it was last let through.
    std::map<std::string, platform::Date, std::less<>> lastSent;
    // When each report of the last minute was let through.
    std::vector<platform::Date> sent;

    // Whether this report may go now; a report let through is counted.
    bool mayReport(std::string_view key, platform::Date now);
};

}  // namespace velto::kit
