/*
 * Lists a chat's bots without repeats and calls the chat a group when that leaves more than one.
 */
#include "VeltoKit/chat/ChatMembers.h"

#include <algorithm>

namespace velto::kit {

std::vector<BotID> memberBots(const Chat& chat) {
    if (!chat.members || chat.members->size() < 2) return {};
    std::vector<BotID> out{chat.bot};
    const std::string own = chat.bot.rawValue();
    std::vector<std::string> seen;
    for (const auto& member : *chat.members) {
        if (member == own || std::find(seen.begin(), seen.end(), member) != seen.end()) continue;
        seen.push_back(member);
        out.push_back(BotID::fromRaw(member));
    }
    return out;
}

// Members [a, a] of bot a pass the size check but give one bot, so no group.
bool isGroup(const Chat& chat) { return memberBots(chat).size() > 1; }

}  // namespace velto::kit
