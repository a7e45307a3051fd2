#pragma once
// What screens put into their snapshots, part by part, for the host apps' build functions. Main loop
// only; they change the snapshot in place and never fail.

#include <functional>
#include <optional>

#include "VeltoKit/chat/ChatState.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/StatusWord.h"
#include "VeltoKit/screens/ScreenSnapshot.h"

namespace velto::kit::ScreenParts {

// The bots screen: counts of the bot choices and of those online, then either their rows or, for an
// opened bot (known or not), its item and title. The state is left as it was.
void bots(const ChatState& state, const std::function<StatusWord(const BotID&)>& status,
          const std::optional<BotID>& open, ScreenSnapshot& into);

}  // namespace velto::kit::ScreenParts
