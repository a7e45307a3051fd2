#pragma once
// The hub's list of its bots, as a free function over any HubAPI.

#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/foundation/Bot.h"

namespace velto::kit {

class HubAPI;

// GET "api/v1/bots" as a kept (conditional) read; a bot this build can't read is left out.
asio::awaitable<platform::Result<std::vector<Bot>, HubFailure>> bots(HubAPI& api);

}  // namespace velto::kit
