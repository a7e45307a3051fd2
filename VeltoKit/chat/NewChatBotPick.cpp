/*
 * Chooses a bot from the offered list by availability and the hub's pick, or keeps an earlier pick
 * that is still offered.
 */
#include "VeltoKit/chat/NewChatBotPick.h"

#include <algorithm>

namespace velto::kit::NewChatBotPick {

namespace {

bool offered(const std::vector<BotID>& bots, const BotID& bot) {
    return std::find(bots.begin(), bots.end(), bot) != bots.end();
}

}  // namespace

std::optional<BotID> choose(const std::vector<BotID>& chatBots, const std::optional<BotID>& hubPick,
                            const Availability& available) {
    std::vector<BotID> usable;
    for (const auto& bot : chatBots)
        if (available(bot).value_or(true)) usable.push_back(bot);
    // With bots 1 and 2 offered and only 1 unavailable, a hub pick of 1 gives way to 2. With both
    // unavailable, 1 stands.
    if (hubPick && offered(chatBots, *hubPick) && (usable.empty() || offered(usable, *hubPick))) return hubPick;
    if (!usable.empty()) return usable.front();
    if (!chatBots.empty()) return chatBots.front();
    return std::nullopt;
}

BotID resolve(const std::optional<BotID>& picked, const std::vector<BotID>& chatBots, const BotID& fallback) {
    if (picked && offered(chatBots, *picked)) return *picked;
    return fallback;
}

}  // namespace velto::kit::NewChatBotPick
