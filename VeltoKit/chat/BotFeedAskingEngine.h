#pragma once
// The bot feed's asking rows and badge over the chat engine: its bots, the bot of its chat, and the full
// title of that chat. Main loop only.

#include <cstdint>
#include <optional>
#include <vector>

#include "VeltoKit/feeds/BotFeedAsking.h"

namespace velto::kit {

class ChatEngine;

namespace BotFeedAsking {

std::optional<BotID> bot(const FeedEntry& entry, const ChatEngine& engine);
std::int64_t count(const BotID& bot, const std::optional<Feed>& feed, const ChatEngine& engine);
std::vector<BotFeedRow> rows(const BotID& bot, const std::optional<Feed>& feed, const ChatEngine& engine);

}  // namespace BotFeedAsking

}  // namespace velto::kit
