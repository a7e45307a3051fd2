#pragma once
// The engine's senders: one task per route that takes the route's messages in queue order. Settling
// awaits them; the body of a sender comes with sending.

#include <unordered_map>

#include "Platform/dispatch/SharedTask.h"
#include "VeltoKit/chat/Route.h"

namespace velto::kit {

using Senders = std::unordered_map<Route, platform::SharedTask<void>>;

}  // namespace velto::kit
