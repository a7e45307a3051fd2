#pragma once
// A GET read fresh (HubAPI::Reading::fresh), for snapshots that must be new every time: no tag goes out,
// a 304 gets no kept body, and nothing is kept.

#include <optional>
#include <string>

#include <asio/awaitable.hpp>

#include "Platform/foundation/Result.h"
#include "VeltoKit/hub/HubAPI.h"

namespace velto::kit {

// The reply body; none when the hub answers 404 (it doesn't have the route). Any other reply passes the
// status rule. Time limit 10 s.
asio::awaitable<platform::Result<std::optional<std::string>, HubFailure>> untaggedRead(HubAPI& api, std::string path);

}  // namespace velto::kit
