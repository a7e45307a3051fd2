#pragma once
// The money module's read of the hub.

#include <asio/awaitable.hpp>

#include "Platform/foundation/Result.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/modules/MoneyReply.h"

namespace velto::kit {

// GET "api/v1/money" (a conditional read), the body read whole as MoneyReply; never a partial reply.
asio::awaitable<platform::Result<MoneyReply, HubFailure>> money(HubAPI& api);

}  // namespace velto::kit
