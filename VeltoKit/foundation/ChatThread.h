#pragma once
// What the hub returns when a chat is opened: the chat, its messages, its settings and its page.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/Chat.h"
#include "VeltoKit/foundation/Message.h"

namespace velto::kit {

struct ChatThread {
    struct Page {
        bool older = false;
        bool newer = false;

        static Page read(const platform::json::Obj& o);
        platform::json::Ordered toJson() const;
        bool operator==(const Page&) const = default;
    };

    Chat chat;
    std::vector<Message> messages;
    std::optional<std::map<std::string, std::string>> settings;
    std::optional<Page> page;

    // Messages this build can't read are left out and counted in one log line; a thread fails only for
    // its chat or for "messages" that isn't a list.
    static ChatThread read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
};

}  // namespace velto::kit
