#pragma once
// Hub calls whose replies are the kit's shared records, as free functions over any HubAPI.

#include <asio/awaitable.hpp>

#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/foundation/AboutThisVelto.h"
#include "VeltoKit/foundation/Modules.h"

namespace velto::kit {

class HubAPI;

// The hub action "modules.read" with an empty object, its reply read as HubModules.
asio::awaitable<platform::Result<HubModules, HubFailure>> hubModules(HubAPI& api);

// The hub action "about.read" with an empty object, its reply read as AboutThisVelto.
asio::awaitable<platform::Result<AboutThisVelto, HubFailure>> aboutThisVelto(HubAPI& api);

}  // namespace velto::kit
