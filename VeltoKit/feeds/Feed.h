#pragma once
// The hub's feed of what needs the user: entries waiting now, snoozed, done and in their chats, the
// chats whose bot waits on an answer, and the order of the bots; with its three hub calls.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/feeds/BotOrder.h"
#include "VeltoKit/feeds/FeedEntry.h"
#include "VeltoKit/inbox/Inbox.h"

namespace velto::kit {

class HubAPI;

// A chat whose bot waits on the user.
struct FeedAsking {
    std::string chatId;
    std::optional<std::string> project;
    std::string bot;
    std::string requestId;
    std::optional<platform::Date> at;

    static FeedAsking read(const platform::json::Obj& o);
    bool operator==(const FeedAsking&) const = default;
};

struct Feed {
    // What needs the user now, in the hub's order.
    std::vector<FeedEntry> rows;
    // The hub's count, which may pass the rows sent.
    std::int64_t count = 0;
    std::vector<FeedEntry> later;  // snoozed
    std::vector<FeedAsking> asking;
    std::vector<FeedEntry> done;
    // False for a feed made from the inbox or read in its place.
    bool canSnooze = true;
    std::vector<FeedEntry> inChat;
    std::optional<BotOrder> order;

    // `count` from the rows.
    static Feed make(std::vector<FeedEntry> rows, std::vector<FeedEntry> later, std::vector<FeedAsking> asking,
                     std::vector<FeedEntry> done, bool canSnooze, std::vector<FeedEntry> inChat,
                     std::optional<BotOrder> order);
    // The feed an older hub's inbox stands for: its rows, nothing snoozed, no snoozing.
    static Feed of(const Inbox& inbox);

    // Fails only for a value that isn't an object; unreadable entries, askings and orders are left out.
    static Feed read(const platform::json::Obj& o);

    bool isAsking(const std::string& chatId) const;
    // The chats of the askings and of the rows that ask something.
    std::set<std::string> askingChatIDs() const;
    // The askings of one project, in order; those without a project never match.
    std::vector<FeedAsking> askingIn(const std::string& project) const;
    // Once the entry `key` was answered, snoozed or dismissed: out of rows, later and inChat, the count
    // that of the rows left, and out of the bots' order.
    Feed without(const std::string& key) const;

    bool operator==(const Feed&) const = default;
};

// "inbox.snooze"'s input, keys in this order.
struct FeedSnoozeInput {
    std::string key;
    std::int64_t hours = 0;
    std::string clientId;
    platform::json::Ordered toJson() const;
};

// "inbox.dismiss"'s input, keys in this order.
struct FeedKeyInput {
    std::string key;
    std::string clientId;
    platform::json::Ordered toJson() const;
};

// "feed.read"; a hub too old to know it is asked "inbox.read" instead, read the same way, without snoozing.
asio::awaitable<platform::Result<Feed, HubFailure>> feed(HubAPI& api);
// Puts an entry off for some hours; the hub answers with the new feed. `clientId` is one per change,
// reused when the same change is sent again.
asio::awaitable<platform::Result<Feed, HubFailure>> snooze(HubAPI& api, std::string key, std::int64_t hours,
                                                           std::string clientId);
// Takes an entry off the feed. The inbox's dismissal sends the same action for an inbox.
asio::awaitable<platform::Result<Feed, HubFailure>> dismissFeedEntry(HubAPI& api, std::string key,
                                                                     std::string clientId);

}  // namespace velto::kit
