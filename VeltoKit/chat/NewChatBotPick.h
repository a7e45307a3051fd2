#pragma once
// The bot a new chat starts with.

#include <functional>
#include <optional>
#include <vector>

#include "VeltoKit/foundation/BotID.h"

namespace velto::kit {

namespace NewChatBotPick {

// Whether a bot can take work now: true, false, or none when that isn't known.
using Availability = std::function<std::optional<bool>(const BotID&)>;

// The hub's pick when it is offered and usable (or nothing is usable), else the first usable bot
// (unknown availability counts as usable), else the first offered bot; none when none is offered.
std::optional<BotID> choose(const std::vector<BotID>& chatBots, const std::optional<BotID>& hubPick,
                            const Availability& available);
// The earlier pick while it is still offered, else the fallback.
BotID resolve(const std::optional<BotID>& picked, const std::vector<BotID>& chatBots, const BotID& fallback);

}  // namespace NewChatBotPick

}  // namespace velto::kit
