#pragma once
// The hub's feed of what needs the user, as far as the kit reads it yet: the chats whose bot waits on an
// answer and the order of the bots.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/foundation/Date.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/feeds/BotOrder.h"
#include "VeltoKit/feeds/FeedEntry.h"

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
    // What needs the user now, in the hub's order, and the snoozed entries.
    std::vector<FeedEntry> rows;
    std::vector<FeedEntry> later;
    std::vector<FeedAsking> asking;
    // False for a feed that the inbox read stands in for.
    bool canSnooze = true;
    std::optional<BotOrder> order;

    // Fails only for a value that isn't an object; unreadable askings and orders are left out.
    static Feed read(const platform::json::Obj& o);

    bool isAsking(const std::string& chatId) const;
    // The chats of the askings and of the rows that ask something.
    std::set<std::string> askingChatIDs() const;
    // The askings of one project, in order; those without a project never match.
    std::vector<FeedAsking> askingIn(const std::string& project) const;

    bool operator==(const Feed&) const = default;
};

// "feed.read"; a hub too old to know it is asked "inbox.read" instead, read the same way, without snoozing.
asio::awaitable<platform::Result<Feed, HubFailure>> feed(HubAPI& api);

}  // namespace velto::kit
