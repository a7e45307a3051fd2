#pragma once
// The rows of the panel's usage block, worded from the providers' usage limits in "usage.json".

#include <optional>
#include <string>
#include <vector>

#include <unicode/uversion.h>

#include "Platform/foundation/DateValue.h"
#include "VeltoConnect/connect/ConnectUsage.h"
#include "VeltoConnect/connect/Tone.h"

U_NAMESPACE_BEGIN
class Calendar;
class Locale;
U_NAMESPACE_END

namespace velto::connect {

// One limit line of the panel's usage block.
struct LimitLine {
    std::string text;
    // How full the bar is, 0 to 1; none once the window has reset.
    std::optional<double> fraction;
    Tone tone = Tone::good;
    bool operator==(const LimitLine&) const = default;
};

// One account's row of the panel's usage block.
struct UsageRow {
    std::string id;
    std::vector<LimitLine> lines;
    std::optional<std::string> problem;
    std::optional<std::string> note;
    bool operator==(const UsageRow&) const = default;
};

// One row per account, in the file's order; none for no file. `calendar` gives the time zone and the
// days of the reset words.
std::vector<UsageRow> usageRows(const std::optional<UsageFile>& file, platform::Date now, const icu::Calendar& calendar,
                                const icu::Locale& locale);

}  // namespace velto::connect
