#pragma once
// One client id per action the user takes: kept under the action's key and reused, so a retry after a
// failure the hub may have seen (a 5xx, no answer) or a second tap while the first call waits sends the
// same id and the hub acts once; dropped after success or a failure the hub surely never saw, so the next
// press is a new action.

#include <functional>
#include <map>
#include <string>

#include "Platform/dispatch/Awaitable.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"

namespace velto::kit {

using ActionCall = std::function<platform::Awaitable<platform::Result<platform::Done, HubFailure>>(std::string clientId)>;

// The kept ids, or none once their owner is gone (the engine's `actionIDs`).
using ActionIdsOf = std::function<std::map<std::string, std::string>*()>;

// `newId` makes an id when the key has none.
platform::Awaitable<platform::Result<platform::Done, HubFailure>> withActionId(ActionIdsOf ids,
                                                                               std::string key,
                                                                               std::function<std::string()> newId,
                                                                               ActionCall call);

}  // namespace velto::kit
