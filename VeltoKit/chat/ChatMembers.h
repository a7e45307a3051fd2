#pragma once
// The bots of a group chat.

#include <vector>

#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/Chat.h"

namespace velto::kit {

// The chat's own bot first, then each other member once; empty unless the chat lists two members or more.
std::vector<BotID> memberBots(const Chat& chat);
// More than one member bot.
bool isGroup(const Chat& chat);

}  // namespace velto::kit
