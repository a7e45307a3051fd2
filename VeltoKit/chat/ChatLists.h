#pragma once
// The rules that turn the chat state's list into what a chat list screen shows; the search, the groups
// and the recent chats are members of ChatState.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VeltoKit/chat/ChatGroup.h"
#include "VeltoKit/devices/PhoneChatGrouping.h"
#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/foundation/StatusWord.h"

namespace velto::kit {

namespace ChatListOrder {

struct Split {
    std::vector<Chat> top;
    std::vector<ChatGroup> groups;
};

// The asking chats, then the working ones, lifted to the top in walking order; the groups keep them
// when `keepInGroups`, else lose them (a group left empty goes).
Split split(const std::vector<ChatGroup>& groups, const std::function<bool(const Chat&)>& asking,
            const std::function<bool(const Chat&)>& working, bool keepInGroups);

}  // namespace ChatListOrder

// The line under a chat's heading that says where its bot works.
std::string chatHeadingLine(const Bot* bot, StatusWord status, const std::optional<std::string>& chatMachine);

// The bot says it is online but is known not to be available.
bool unusableWhileOnline(const Bot& bot);

// The phone's grouping by position: "None", "Project", "Bot", "Date".
std::string_view title(PhoneChatGrouping grouping);
// The list grouping of the same name; none for newest, which groups nothing.
std::optional<ChatGrouping> grouping(PhoneChatGrouping grouping);

}  // namespace velto::kit
