#pragma once
// Which messages of a chat fold under a run card's message: the facts of a message that folding needs.

#include <optional>
#include <string>

#include "VeltoKit/foundation/Message.h"

namespace velto::kit {

namespace RunCardFold {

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

}  // namespace RunCardFold

}  // namespace velto::kit
