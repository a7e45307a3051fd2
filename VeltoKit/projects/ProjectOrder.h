#pragma once
// The order of project rows by what happened last in their chats.

#include <vector>

#include "VeltoKit/foundation/Chat.h"
#include "VeltoKit/plans/PlanCount.h"

namespace velto::kit {

// The projects with plan steps, latest chat first; projects without chats last; ties keep their order.
std::vector<ProjectProgress> byActivity(const std::vector<ProjectProgress>& projects, const std::vector<Chat>& chats);

}  // namespace velto::kit
