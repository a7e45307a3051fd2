#pragma once
// How records write their times: UTC with milliseconds.

#include <string>

#include "Platform/foundation/Date.h"

namespace velto::kit {

// Rounding to the millisecond must not carry a time the hub can send (years up to 9999) past the last
// one any reader accepts, or a written record would no longer read.
inline std::string hubTimeText(platform::Date d) {
    constexpr double lastReadable = 253402300799.999 - platform::Date::unixOffset;  // 9999-12-31T23:59:59.999Z
    if (d.sinceReference > lastReadable) d.sinceReference = lastReadable;
    return platform::iso8601::writeMillis(d);
}

}  // namespace velto::kit
