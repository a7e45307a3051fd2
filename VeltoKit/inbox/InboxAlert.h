#pragma once
// An alert made from an inbox row or a finished to-do: short texts for a notification, how the
// notification can be answered and the chat it concerns. Its key's beginning tells what it is about
// ("review:", "ask:").

#include <optional>
#include <string>

#include "VeltoKit/inbox/NotifyAnswer.h"

namespace velto::kit {

struct InboxAlert {
    static constexpr const char* page = "inbox";

    std::string key;
    std::string title;
    std::string subtitle;
    std::string body;
    // None when the notification only informs.
    std::optional<NotifyAnswer> answer;
    std::optional<std::string> chatId;

    bool operator==(const InboxAlert&) const = default;
};

}  // namespace velto::kit
