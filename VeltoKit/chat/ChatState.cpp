#include "VeltoKit/chat/ChatState.h"

#include <algorithm>

#include "VeltoKit/status/StatusWords.h"

namespace velto::kit {

const Bot* ChatState::bot(const BotID& id) const {
    auto found = std::find_if(bots.begin(), bots.end(), [&](const Bot& b) { return b.id == id; });
    return found == bots.end() ? nullptr : &*found;
}

std::string ChatState::name(const BotID& of) const {
    if (const Bot* b = bot(of)) return b->name;
    return kit::status::displayName(of);
}

StatusWord ChatState::status(const BotID& of) const {
    if (const Bot* b = bot(of)) return kit::status::status(*b);
    return StatusWord::unknown;
}

std::vector<BotID> ChatState::botChoices() const {
    if (bots.empty() && !botsKnown) return {BotID::hermes(), BotID::claude(), BotID::codex()};
    return chatBots(std::nullopt);
}

std::vector<BotID> ChatState::chatBots(std::optional<bool> providersAsBots) const {
    std::vector<BotID> out;
    for (const auto& b : bots)
        if (providersAsBots.value_or(true) || b.made) out.push_back(b.id);
    return out;
}

}  // namespace velto::kit
