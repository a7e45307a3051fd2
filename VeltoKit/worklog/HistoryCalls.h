#pragma once
// The hub's run history and the list of files its bots wrote, over the last days. An element of either
// list that doesn't read is dropped; a reply that isn't a list fails.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/dispatch/Awaitable.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/worklog/ActivityRun.h"
#include "VeltoKit/worklog/BotFile.h"

namespace velto::kit {

class HubAPI;

platform::Result<std::vector<ActivityRun>, platform::json::DecodeError> readRuns(std::string_view bytes);
platform::Result<std::vector<BotFile>, platform::json::DecodeError> readBotFiles(std::string_view bytes);

// "runs.list" with {"days": days}, in the hub's order.
platform::Awaitable<platform::Result<std::vector<ActivityRun>, HubFailure>> runs(HubAPI& api, int64_t days);
// "files.list" with {"days": days}, in the hub's order.
platform::Awaitable<platform::Result<std::vector<BotFile>, HubFailure>> botFiles(HubAPI& api, int64_t days);

}  // namespace velto::kit
