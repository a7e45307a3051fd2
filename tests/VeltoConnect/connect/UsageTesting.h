#pragma once
// A fixed now, stamps around it and "usage.json" read from bytes, for the tests of the usage file and of
// the panel's rows worded from it.

#include <string>

#include <gtest/gtest.h>

#include "Platform/foundation/Date.h"
#include "VeltoConnect/connect/ConnectUsage.h"

namespace velto::connect::usage_testing {

// 2025-03-04T10:00:00Z, a Tuesday.
inline const platform::Date now = platform::Date::fromUnix(1741082400);

inline std::string at(double secondsFromNow) {
    return platform::iso8601::writeMillis(now + platform::Duration(secondsFromNow));
}

inline UsageFile readUsage(const std::string& bytes) {
    auto file = UsageFile::decode(bytes);
    EXPECT_TRUE(file) << bytes;
    return file.valueOr({});
}

}  // namespace velto::connect::usage_testing
