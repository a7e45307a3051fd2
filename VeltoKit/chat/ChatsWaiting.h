#pragma once
// How many requests wait for the user in each chat, from the latest feed and the chats asking now.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VeltoKit/foundation/BotID.h"

namespace velto::kit {

struct Chat;
struct Feed;

struct ChatsWaiting {
    std::map<std::string, int64_t> byChat;  // counts of 1 or more only

    ChatsWaiting() = default;
    // Keeps the counts of 1 or more.
    explicit ChatsWaiting(std::map<std::string, int64_t> counts);
    ChatsWaiting(const Feed* feed, const std::set<std::string>& askingNow);
    static const ChatsWaiting& none();

    int64_t count(const std::string& chat) const;
    bool isWaiting(const std::string& chat) const { return count(chat) > 0; }
    int64_t requestCount(const std::vector<Chat>& chats) const;
    int64_t count(const BotID& bot, const std::vector<Chat>& chats) const;
    int64_t total() const;

    // "1 request", "3 requests".
    static std::string requestLabel(int64_t count);
    // The chat a feed key belongs to: "chat:<id>" names it, else the feed's entries are searched.
    static std::optional<std::string> chat(const std::string& key, const Feed* feed);

    // The waiting elements first, each part in the given order.
    template <class T>
    static std::vector<T> sorted(std::vector<T> list, const std::function<std::string(const T&)>& chatID,
                                 const ChatsWaiting& waiting) {
        std::stable_partition(list.begin(), list.end(), [&](const T& x) { return waiting.isWaiting(chatID(x)); });
        return list;
    }

    bool operator==(const ChatsWaiting&) const = default;
};

}  // namespace velto::kit
