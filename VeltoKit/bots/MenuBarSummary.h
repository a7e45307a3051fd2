#pragma once
// What a menu-bar or status item shows of the chats: how many are unread, which are being worked on, and
// the newest chat of each bot (at most five).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VeltoKit/chat/ChatAtWork.h"
#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/Chat.h"

namespace velto::kit {

struct MenuBarSummary {
    static constexpr int64_t limit = 5;

    struct Working {
        std::string chatID;
        BotID bot = BotID::claude();
        std::string name;
        std::string title;  // empty when the chat isn't listed
        bool asking = false;
        bool operator==(const Working&) const = default;
    };

    struct Entry {
        BotID bot = BotID::claude();
        std::string name;
        std::string chatID;  // the bot's newest chat
        int64_t unread = 0;  // unread chats of the bot
        bool working = false;
        const BotID& id() const { return bot; }
        bool operator==(const Entry&) const = default;
    };

    int64_t unread = 0;
    std::vector<Working> working;  // in the marks' order
    std::vector<Entry> latest;     // newest first

    MenuBarSummary() = default;
    MenuBarSummary(const std::vector<Chat>& chats, const std::vector<Bot>& bots, const std::vector<ChatWorkMark>& atWork);

    bool isWorking() const { return !working.empty(); }
    std::optional<BotID> workingBot() const {
        if (working.empty()) return std::nullopt;
        return working.front().bot;
    }
    bool operator==(const MenuBarSummary&) const = default;
};

}  // namespace velto::kit
