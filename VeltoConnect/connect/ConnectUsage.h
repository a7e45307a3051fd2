#pragma once
// The providers' usage limits as the agents leave them in "usage.json", read leniently, and the words the
// panel and the menu-bar label show for them. The application never writes that file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoConnect/connect/Tone.h"

namespace velto::connect {

namespace json = platform::json;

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

struct UsageFile {
    // One usage window of an account.
    struct Limit {
        std::string id;
        std::string label;
        double usedPercent = 0;
        std::optional<std::string> resetsAt;
        static Limit read(const json::Obj& o);
        bool operator==(const Limit&) const = default;
    };

    struct Account {
        std::string bot;
        std::string machine;
        std::vector<Limit> limits;
        std::optional<std::string> readAt;
        std::optional<std::string> problem;
        std::optional<std::string> name;
        static Account read(const json::Obj& o);
        bool operator==(const Account&) const = default;
    };

    std::vector<Account> accounts;

    static UsageFile read(const json::Obj& o);
    // Fails only when the bytes aren't JSON or their top level isn't an object.
    static platform::Result<UsageFile, json::DecodeError> decode(std::string_view bytes);

    // One row per account, in the file's order; none for no file. `calendar` gives the time zone and the
    // days of the reset words.
    static std::vector<UsageRow> limitRows(const std::optional<UsageFile>& file, platform::Date now,
                                           const icu::Calendar& calendar, const icu::Locale& locale);

    bool operator==(const UsageFile&) const = default;
};

// The percent beside the menu-bar mark: the fullest five-hour window still running, once its usage level
// is high (from 70%).
std::optional<std::string> menuBarPercent(const std::optional<UsageFile>& file, platform::Date now);

// A provider's display name from its identifier ("claude" gives "Claude").
std::string providerName(std::string_view bot);

}  // namespace velto::connect
