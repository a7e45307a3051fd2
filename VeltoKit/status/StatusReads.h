#pragma once
// The hub reads of the status library: the status snapshot and the providers' usage limits.

#include <string_view>

#include <asio/awaitable.hpp>

#include "Platform/foundation/Result.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/status/PlanUsage.h"
#include "VeltoKit/status/Status.h"

namespace velto::kit {

inline constexpr std::string_view hubTooOldWords = "Your Velto is too old to show this, so update it.";

namespace status {
// GET "api/v1/status", never a conditional read (the snapshot must be fresh); a hub without the route
// (404) fails with hubTooOldWords.
asio::awaitable<platform::Result<Status, HubFailure>> status(HubAPI& api);
}  // namespace status

// The action "usage.read" with an empty object.
asio::awaitable<platform::Result<PlanUsage, HubFailure>> usage(HubAPI& api);

}  // namespace velto::kit
