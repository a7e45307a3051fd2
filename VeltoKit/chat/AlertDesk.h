#pragma once
// Turns the hub's events into news and alerts about chats, each heard against the state as it was
// before the event; a reply is announced once.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/chat/AlertRules.h"
#include "VeltoKit/foundation/Message.h"

namespace velto::kit {

struct ChatState;
struct HubEvent;

struct ChatNews {
    enum class Kind { finished, failed, needsYou };
    Kind kind = Kind::finished;
    std::string chatID;
    std::string botName;
    std::string title;

    // "Claude finished: Title", "… failed: …", "… has a question: …".
    std::string spoken() const;
    bool operator==(const ChatNews&) const = default;
};

struct Heard {
    std::optional<ChatNews> news;
    std::optional<ChatAlert> alert;
    bool operator==(const Heard&) const = default;
};

struct AlertDesk {
    std::map<std::string, Message> lastReply;
    // (chat id, message id): ids are unique only within a chat.
    std::set<std::pair<std::string, std::string>> notes;

    Heard hear(const HubEvent& event, const ChatState& before, platform::Date now);
};

}  // namespace velto::kit
