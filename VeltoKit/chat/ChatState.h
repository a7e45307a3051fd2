#pragma once
// The client's copy of what the hub knows about bots and chats, kept by the chat engine. This holds its
// bots so far, and what screens ask of them.

#include <optional>
#include <string>
#include <vector>

#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/StatusWord.h"

namespace velto::kit {

struct ChatState {
    std::vector<Bot> bots;   // in the hub's order
    bool botsKnown = false;  // a list of bots has been taken, maybe an empty one

    // The first bot with the id; an unknown id finds only an unknown id with the same text.
    const Bot* bot(const BotID& id) const;

    // The known bot's name, else the id's display name.
    std::string name(const BotID& of) const;
    // The known bot's status word, else unknown.
    StatusWord status(const BotID& of) const;
    // The bots in their order; before the hub has listed any, hermes, claude and codex; none once it
    // said it has none.
    std::vector<BotID> botChoices() const;
    // Every bot with none or true; only the made ones with false.
    std::vector<BotID> chatBots(std::optional<bool> providersAsBots) const;

    bool operator==(const ChatState&) const = default;
};

}  // namespace velto::kit
