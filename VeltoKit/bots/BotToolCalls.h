#pragma once
// The tool levels' hub actions, as free functions over any HubAPI.

#include <asio/awaitable.hpp>

#include <optional>
#include <string>

#include "Platform/foundation/Result.h"
#include "VeltoKit/bots/BotTools.h"
#include "VeltoKit/connection/HubFailure.h"

namespace velto::kit {

class HubAPI;

// "tool.level.list" with an empty object.
asio::awaitable<platform::Result<BotTools, HubFailure>> botTools(HubAPI& api);
// "tool.level.save" with "action", "level", "bot" (left out when none) and "clientId": the tool as the hub
// now has it.
asio::awaitable<platform::Result<BotTool, HubFailure>> setBotTool(HubAPI& api, std::string action, BotToolLevel level,
                                                                  std::optional<std::string> bot, std::string clientId);

}  // namespace velto::kit
