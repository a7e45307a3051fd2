#pragma once
// The small status chip beside a plan item for whoever works on it.

#include <optional>
#include <string_view>

#include "VeltoKit/plans/PlanItem.h"

namespace velto::kit {

enum class WorkerChip { working, asks, stale, done };

// "Working", "Asks", "Stale", "Done".
std::string_view word(WorkerChip chip);

// The chip of an item, or none. `asking`: someone working on it waits for the user; `busy`: work on it
// is under way. Both come from the caller.
std::optional<WorkerChip> workerChip(const PlanItem& item, bool asking, bool busy);

}  // namespace velto::kit
