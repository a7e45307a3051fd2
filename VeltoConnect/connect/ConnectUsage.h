#pragma once
// The providers' usage limits as the agents leave them in "usage.json", read leniently, and the percent the
// menu-bar label shows for them (the panel's rows are in VeltoConnect/panel/UsageRows.h). The application
// never writes that file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"

namespace velto::connect {

namespace json = platform::json;

struct UsageFile {
    // One usage window of an account.
    struct Limit {
        std::string id;
        std::string label;
        double usedPercent = 0;
        // None when missing or when it doesn't read as a moment, as for `readAt`.
        std::optional<platform::Date> resetsAt;
        static Limit read(const json::Obj& o);
        bool operator==(const Limit&) const = default;
    };

    struct Account {
        std::string bot;
        std::string machine;
        std::vector<Limit> limits;
        std::optional<platform::Date> readAt;
        std::optional<std::string> problem;
        std::optional<std::string> name;
        static Account read(const json::Obj& o);
        bool operator==(const Account&) const = default;
    };

    std::vector<Account> accounts;

    static UsageFile read(const json::Obj& o);
    // Fails only when the bytes aren't JSON or their top level isn't an object.
    static platform::Result<UsageFile, json::DecodeError> decode(std::string_view bytes);

    bool operator==(const UsageFile&) const = default;
};

// The percent beside the menu-bar mark: the fullest five-hour window still running, once its usage level
// is high (from 70%).
std::optional<std::string> menuBarPercent(const std::optional<UsageFile>& file, platform::Date now);

// A provider's display name from its identifier ("claude" gives "Claude").
std::string providerName(std::string_view bot);

}  // namespace velto::connect
