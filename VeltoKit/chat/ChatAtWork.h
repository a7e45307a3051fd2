#pragma once
// The chats whose bot is busy, with the reply in progress and the question that waits, and the light
// marks that name them where the whole chat isn't at hand.

#include <optional>
#include <string>
#include <vector>

#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/Chat.h"
#include "VeltoKit/foundation/Message.h"
#include "VeltoKit/foundation/StatusWord.h"

namespace velto::kit {

struct ChatAtWork {
    Chat chat;
    std::optional<Message> reply;     // the first open message of the loaded thread
    std::optional<std::string> question;  // the title of a question waiting for the user

    const std::string& id() const { return chat.id; }
    bool operator==(const ChatAtWork&) const = default;
};

struct ChatWorkMark {
    std::string chatID;
    BotID bot = BotID::claude();
    std::optional<std::string> question;

    const std::string& id() const { return chatID; }
    // needsYou with a question, else working.
    StatusWord word() const { return question ? StatusWord::needsYou : StatusWord::working; }
    bool operator==(const ChatWorkMark&) const = default;
};

// The marks whose chat is among `chats` (the first of a repeated id), in the marks' order, as chats at
// work without a reply.
std::vector<ChatAtWork> atWork(const std::vector<ChatWorkMark>& marks, const std::vector<Chat>& chats);

}  // namespace velto::kit
