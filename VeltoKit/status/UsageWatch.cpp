#include "VeltoKit/status/UsageWatch.h"

namespace velto::kit {

void UsageWatch::saw(const PlanUsage& usage) {
    // A set, so that the accounts' order doesn't count; the limits' order inside one does.
    std::set<Numbers> numbers;
    for (const UsageAccount& a : usage.accounts) {
        Numbers n{a.bot.rawValue(), a.machine, a.problem, {}};
        for (const UsageLimit& l : a.limits) n.limits.push_back({l.id.rawValue(), l.usedPercent, l.resetsAt});
        numbers.insert(std::move(n));
    }
    bool differs = false;
    {
        platform::MutexLock hold(lock_);
        if (last_) differs = *last_ != numbers;
        last_ = std::move(numbers);
    }
    if (differs) refresh_.changed(refresh_.clock().now());
}

}  // namespace velto::kit
