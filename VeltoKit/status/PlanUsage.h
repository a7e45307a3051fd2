#pragma once
// The providers' usage limits, one account per provider and computer, as the hub answers "usage.read";
// read leniently so that one odd account or window never spoils the rest.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/UsageLevel.h"

namespace velto::kit {

// The window of a limit: five hours, seven days, or one this build doesn't know, kept by name.
class UsageWindow {
public:
    enum class Case { fiveHour, sevenDay, unknown };

    static UsageWindow fiveHour() { return UsageWindow(Case::fiveHour, {}); }
    static UsageWindow sevenDay() { return UsageWindow(Case::sevenDay, {}); }
    // Never fails: "five_hour" and "seven_day", else unknown with the text.
    static UsageWindow fromRaw(std::string_view text);

    Case kind() const { return case_; }
    std::string rawValue() const;

    static UsageWindow read(const platform::json::Val& v);
    bool operator==(const UsageWindow&) const = default;

private:
    UsageWindow(Case c, std::string text) : case_(c), text_(std::move(text)) {}
    Case case_;
    std::string text_;  // only for unknown
};

struct UsageLimit {
    UsageWindow id = UsageWindow::fiveHour();
    std::string label;
    double usedPercent = 0;
    std::optional<platform::Date> resetsAt;

    UsageLevel level() const { return usageLevel(usedPercent); }
    // The share used, held to 0…1.
    double fraction() const { return usageFraction(usedPercent); }
    // Rounded, halves away from zero, and "%": "43%".
    std::string percentText() const;
    // A reset time at or before `t`.
    bool hasReset(platform::Date t) const { return resetsAt && *resetsAt <= t; }

    static UsageLimit read(const platform::json::Obj& o);
    bool operator==(const UsageLimit&) const = default;
};

struct UsageAccount {
    // A reading older than this counts as old.
    static constexpr double oldAfter = 600;

    BotID bot = BotID::claude();
    std::optional<std::string> name;
    std::string machine;
    std::vector<UsageLimit> limits;
    std::optional<platform::Date> readAt;
    std::optional<std::string> problem;

    // The provider's word, a space and the computer.
    std::string id() const { return bot.rawValue() + " " + machine; }
    const UsageLimit* limit(const UsageWindow& window) const;
    bool hasNumbers() const { return !problem && !limits.empty(); }
    bool isOld(platform::Date t) const { return readAt && (t - *readAt).count() > oldAfter; }

    static UsageAccount read(const platform::json::Obj& o);
    bool operator==(const UsageAccount&) const = default;
};

struct PlanUsage {
    std::vector<UsageAccount> accounts;

    // The provider's newest account with numbers, else its first; none without an account.
    const UsageAccount* account(const BotID& bot) const;
    // The fullest five-hour window of the accounts with numbers that hasn't started again at `t`.
    std::optional<double> highestFiveHour(platform::Date t) const;

    // Fails only when the reply isn't a JSON object.
    static PlanUsage read(const platform::json::Obj& o);
    bool operator==(const PlanUsage&) const = default;
};

}  // namespace velto::kit
