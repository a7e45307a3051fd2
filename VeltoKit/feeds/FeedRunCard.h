#pragma once
// The cards of "routine.cards": a run card with its place in the feed and its chat message.

#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/RunCard.h"

namespace velto::kit {

struct FeedRunCard {
    std::string key;  // its identity in the feed
    std::string bot;  // a bot's wire name
    std::optional<std::string> chatId;
    std::optional<std::string> messageId;
    RunCard run;

    // Read strictly; a run without a readable id fails the card.
    static FeedRunCard read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const FeedRunCard&) const = default;
};

// The reply of "routine.cards".
struct FeedRunCards {
    // Read as a whole: one card that fails fails the reply.
    std::vector<FeedRunCard> cards;
    std::optional<bool> reading;

    static FeedRunCards read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const FeedRunCards&) const = default;
};

}  // namespace velto::kit
