#pragma once
// One card per provider account as a usage display shows it, in a fixed order, and a one-line summary
// of them all. Pure: the same reply, moment, names, calendar and locale give the same cards.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <unicode/uversion.h>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/status/PlanUsage.h"

U_NAMESPACE_BEGIN
class Calendar;
class Locale;
U_NAMESPACE_END

namespace velto::kit {

// One window as shown; a window that has started again shows empty.
struct UsageReading {
    std::string label;
    std::string percentText;
    double fraction = 0;
    UsageLevel level = UsageLevel::fine;
    std::optional<std::string> resetText;
    bool hasReset = false;

    static UsageReading make(const UsageLimit& limit, platform::Date now, const icu::Calendar& calendar,
                             const icu::Locale& locale);
    bool operator==(const UsageReading&) const = default;
};

struct UsageCard {
    std::string id;
    BotID bot = BotID::claude();
    std::string name;
    std::optional<std::string> machine;
    std::optional<UsageReading> fiveHour;
    std::optional<UsageReading> weekly;
    std::optional<std::string> age;
    std::optional<std::string> problem;

    static UsageCard make(const UsageAccount& account, std::string name, bool showMachine, platform::Date now,
                          const icu::Calendar& calendar, const icu::Locale& locale);

    bool hasNumbers() const { return fiveHour || weekly; }
    // The problem, or "No limits read yet.".
    std::string words() const;
    UsageLevel worst() const;
    bool operator==(const UsageCard&) const = default;
};

// Hermes, Claude, Codex, then the rest; accounts with numbers first; then by machine. The machine shows
// where the reply holds more than one account of the provider.
std::vector<UsageCard> usageCards(const PlanUsage& usage, platform::Date now,
                                  const std::function<std::string(const BotID&)>& name,
                                  const icu::Calendar& calendar, const icu::Locale& locale);

// None without cards; else who is nearly out, who is getting close, or that there is plenty left.
std::optional<std::string> usageSummary(const std::vector<UsageCard>& cards);

}  // namespace velto::kit
