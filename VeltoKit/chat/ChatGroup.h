#pragma once
// How a chat list is grouped, one group of it, and a recent chat with its status.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/foundation/Chat.h"
#include "VeltoKit/foundation/StatusWord.h"

namespace velto::kit {

enum class ChatGrouping { none, project, bot, day };

inline constexpr std::array<ChatGrouping, 4> allChatGroupings{ChatGrouping::none, ChatGrouping::project,
                                                             ChatGrouping::bot, ChatGrouping::day};

// "none", "project", "bot", "day": its stored form.
std::string_view rawValue(ChatGrouping grouping);
std::optional<ChatGrouping> chatGroupingFromRaw(std::string_view text);
// "None", "Project", "Bot", "Date".
std::string_view title(ChatGrouping grouping);

struct ChatGroup {
    std::string title;  // empty for the one group of an ungrouped list
    std::vector<Chat> chats;
    bool operator==(const ChatGroup&) const = default;
};

struct RecentChat {
    Chat chat;
    StatusWord status = StatusWord::resting;
    bool operator==(const RecentChat&) const = default;
};

}  // namespace velto::kit
