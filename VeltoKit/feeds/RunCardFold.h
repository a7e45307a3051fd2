#pragma once
// Which messages of a chat fold under a run card's message: those the hub places under it, the run's
// message the card names, and the user's message under the routine's name just before that one.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "VeltoKit/foundation/Message.h"

namespace velto::kit {

namespace RunCardFold {

// The facts of a message that folding needs, so a model can fold again without the messages.
struct Facts {
    std::string id;
    std::string chatId;
    Message::Role role = Message::Role::bot;
    std::optional<std::string> sender;
    std::optional<std::string> inCard;
    // The message the card answers, when the card belongs to this chat.
    std::optional<std::string> cardReply;
    std::optional<std::string> cardRoutine;

    Facts() = default;
    explicit Facts(const Message& message);
    bool operator==(const Facts&) const = default;
};

// A folded message's id to the id of the card message it folds under.
using FoldMap = std::unordered_map<std::string, std::string>;

// Facts in chat order. One walk: each id's latest position and the nearest user message before each
// position are kept as it goes, so a card never looks back.
FoldMap folded(const std::vector<Facts>& facts);
FoldMap folded(const std::vector<Message>& messages);
// The messages to list: those that fold under no card.
std::vector<Message> shown(const std::vector<Message>& messages);

}  // namespace RunCardFold

// The messages that fold under the card message `card`, in chat order.
std::vector<Message> folded(const Message& card, const std::vector<Message>& messages);

}  // namespace velto::kit
