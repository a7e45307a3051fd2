/*
 * Reads the usage limits of the accounts and picks out the ones worth showing. PlanUsage::read
 * goes down through UsageAccount and UsageLimit to UsageWindow, and the lookups then work on the
 * finished lists. The lookups hand out pointers into those vectors, so a pointer holds only while
 * its PlanUsage or UsageAccount lives and its list isn't changed.
 */
#include "VeltoKit/status/PlanUsage.h"

#include "Platform/foundation/Json.h"
#include "VeltoKit/foundation/UsageWords.h"

#include <algorithm>
#include <cmath>

namespace velto::kit {

using platform::Date;
using platform::json::Obj;

UsageWindow UsageWindow::fromRaw(std::string_view text) {
    if (text == "five_hour") return fiveHour();
    if (text == "seven_day") return sevenDay();
    return UsageWindow(Case::unknown, std::string(text));
}

std::string UsageWindow::rawValue() const {
    switch (case_) {
    case Case::fiveHour: return "five_hour";
    case Case::sevenDay: return "seven_day";
    case Case::unknown: return text_;
    }
    return text_;
}

std::string UsageLimit::percentText() const { return kit::percentText(usedPercent); }

UsageLimit UsageLimit::read(const Obj& o) {
    UsageLimit l;
    l.id = o.required<UsageWindow>("id");
    // The id must be read before this: an unknown window "one_month" without a label is shown as
    // "one_month".
    l.label = o.lenient<std::string>("label", l.id.rawValue());
    // Required, so a limit without its number is dropped from the account instead of passing for
    // 0% used.
    l.usedPercent = o.required<double>("usedPercent");
    l.resetsAt = o.lenientTime("resetsAt");
    return l;
}

const UsageLimit* UsageAccount::limit(const UsageWindow& window) const {
    // Equality covers the kind and the kept text, so two unknown windows match only under the same
    // name. The first match wins.
    auto it = std::find_if(limits.begin(), limits.end(), [&](const UsageLimit& l) { return l.id == window; });
    return it == limits.end() ? nullptr : &*it;
}

UsageAccount UsageAccount::read(const Obj& o) {
    UsageAccount a;
    a.bot = o.required<BotID>("bot");
    a.name = o.lenient<std::string>("name");
    a.machine = o.lenient<std::string>("machine", "");
    a.limits = o.lenientList<UsageLimit>("limits");
    a.readAt = o.lenientTime("readAt");
    a.problem = o.lenient<std::string>("problem");
    return a;
}

const UsageAccount* PlanUsage::account(const BotID& bot) const {
    const UsageAccount* first = nullptr;
    const UsageAccount* newest = nullptr;
    // An account without a read time ranks before any real date, so a dated one beats it.
    auto readAt = [](const UsageAccount& a) { return a.readAt.value_or(Date{-INFINITY}); };
    for (const auto& a : accounts) {
        if (!(a.bot == bot)) continue;
        if (!first) first = &a;
        // The strict comparison keeps the earlier account when two times are equal or both are
        // absent.
        if (a.hasNumbers() && (!newest || readAt(a) > readAt(*newest))) newest = &a;
    }
    return newest ? newest : first;
}

std::optional<double> PlanUsage::highestFiveHour(Date t) const {
    std::optional<double> highest;
    for (const auto& a : accounts) {
        if (!a.hasNumbers()) continue;
        const UsageLimit* five = a.limit(UsageWindow::fiveHour());
        // A window whose reset time has come is skipped, as its share belongs to the window
        // before. With 80 already reset, 25 and 40 still running, the answer is 40; with none
        // running it is empty, not 0.
        if (!five || five->hasReset(t)) continue;
        if (!highest || five->usedPercent > *highest) highest = five->usedPercent;
    }
    return highest;
}

PlanUsage PlanUsage::read(const Obj& o) { return PlanUsage{o.lenientList<UsageAccount>("accounts")}; }

}  // namespace velto::kit

namespace velto::kit {

UsageWindow UsageWindow::read(const platform::json::Val& v) { return fromRaw(v.stringView()); }

}  // namespace velto::kit
