#pragma once
// A bot's name as the hub's list gives it.

#include <optional>
#include <string>
#include <vector>

#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/foundation/BotID.h"

namespace velto::kit {

// The name of the first bot with the id (an unknown id matches only the same text); none without one.
std::optional<std::string> hubName(const std::vector<Bot>& bots, const BotID& of);

}  // namespace velto::kit
