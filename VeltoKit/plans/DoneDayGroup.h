#pragma once
// One day of finished steps, as the list of work done across projects shows them.

#include <string>
#include <vector>

#include "VeltoKit/plans/ProjectPlan.h"

namespace velto::kit {

struct DoneDayGroup {
    std::string title;  // "Today", "Yesterday", "Tuesday", "Mar 5" or "Earlier"; also its identity
    std::vector<DoneStep> steps;  // newest first

    const std::string& id() const { return title; }
    bool operator==(const DoneDayGroup&) const = default;
};

}  // namespace velto::kit
