#pragma once
// What went wrong with one failed read of the hub, worded for the screen that shows it.

#include <optional>
#include <string>

#include <unicode/uversion.h>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/connection/ConnectionState.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/connection/HubError.h"
#include "VeltoKit/connection/HubSignals.h"

U_NAMESPACE_BEGIN
class Locale;
class TimeZone;
U_NAMESPACE_END

namespace velto::kit {

struct ReadProblem {
    std::string title;
    std::string detail;
    // Expected to clear by itself while reading goes on.
    bool passes = false;
    bool canRetry = false;
    platform::Date since;
    bool notConnectedYet = false;
    bool turnedOff = false;
    // Only for connection failures.
    std::optional<ConnectionView> connection;
    // The hub's own words from an error answer.
    std::optional<std::string> hubSaid;

    // Never fails. `now` decides whether the hub's update signal still counts; the connection words
    // write `since` as a short time in `locale` and `zone` (the person's own by default).
    static ReadProblem make(const HubError& error, platform::Date since, const HubSignals& signals,
                            platform::Date now);
    static ReadProblem make(const HubError& error, platform::Date since, const HubSignals& signals,
                            platform::Date now, const icu::Locale& locale, const icu::TimeZone* zone = nullptr);
    // A decoder's failure is no HubError: the reply was unreadable, worded as a connection problem.
    static ReadProblem make(const HubFailure& error, platform::Date since, const HubSignals& signals,
                            platform::Date now);
    static ReadProblem make(const HubFailure& error, platform::Date since, const HubSignals& signals,
                            platform::Date now, const icu::Locale& locale, const icu::TimeZone* zone = nullptr);

    bool operator==(const ReadProblem&) const = default;
};

}  // namespace velto::kit
