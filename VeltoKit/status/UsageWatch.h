#pragma once
// Asks for a widget reload only when the providers' usage numbers really change; the first reply only
// sets the baseline.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/ThreadAnnotations.h"
#include "VeltoKit/status/PlanUsage.h"
#include "VeltoKit/status/WidgetRefresh.h"

namespace velto::kit {

// `saw` may be called from any thread. Its lock is released before the gate is asked.
class UsageWatch {
public:
    explicit UsageWatch(WidgetRefresh& refresh) : refresh_(refresh) {}

    void saw(const PlanUsage& usage);

private:
    // What counts of an account: not its name, its reading time or its limits' labels.
    struct Numbers {
        struct Limit {
            std::string id;
            double percent = 0;
            std::optional<platform::Date> resetsAt;
            auto operator<=>(const Limit&) const = default;
            bool operator==(const Limit&) const = default;
        };
        std::string bot;
        std::string machine;
        std::optional<std::string> problem;
        std::vector<Limit> limits;
        auto operator<=>(const Numbers&) const = default;
        bool operator==(const Numbers&) const = default;
    };

    WidgetRefresh& refresh_;
    platform::Mutex lock_;
    std::optional<std::set<Numbers>> last_ GUARDED_BY(lock_);
};

}  // namespace velto::kit
