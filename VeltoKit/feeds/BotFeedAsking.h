#pragma once
// What one bot needs from the user, picked out of the feed: its feed cards, the in-chat entries that
// name it, and the questions it waits on in a chat that no card stands for; with its badge count. The
// bots and chats come from the caller (the chat engine's forms are free functions in chat/).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VeltoKit/feeds/BotFeedRow.h"
#include "VeltoKit/feeds/Feed.h"
#include "VeltoKit/feeds/FeedEntry.h"
#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/foundation/BotID.h"

namespace velto::kit::BotFeedAsking {

// The bot of a chat, none when the chat isn't known.
using ChatBot = std::function<std::optional<BotID>(const std::string& chatId)>;
// The words that name a chat, none when the chat isn't known.
using ChatTitleOf = std::function<std::optional<std::string>(const std::string& chatId)>;

// The feed's rows without problems; empty without a feed.
std::vector<FeedEntry> openCards(const std::optional<Feed>& feed);
// The entry's chat, else its origin's.
std::optional<std::string> chat(const FeedEntry& entry);
// Its origin's bot, else the bot named by its sender or origin, else its chat's bot.
std::optional<BotID> bot(const FeedEntry& entry, const std::vector<Bot>& bots, const ChatBot& chatBot);
// Whether the entry stands for the waiting question.
bool speaks(const FeedEntry& entry, const FeedAsking& ask);
// The waiting questions no open card, snoozed or in-chat entry stands for, in order.
std::vector<FeedAsking> silent(const std::optional<Feed>& feed);
std::vector<FeedEntry> cards(const std::optional<Feed>& feed, const BotID& bot, const std::vector<Bot>& bots,
                             const ChatBot& chatBot);
// The in-chat entries whose origin names the bot.
std::vector<FeedEntry> inChat(const std::optional<Feed>& feed, const BotID& bot);
// The badge: cards, in-chat entries and silent questions of the bot. Secret entries count, and an entry
// that is both a card and in-chat counts twice.
std::int64_t count(const BotID& bot, const std::optional<Feed>& feed, const std::vector<Bot>& bots,
                   const ChatBot& chatBot);
// Card rows (no secrets, one per key) then paused rows, titled "a session" for a chat not known.
std::vector<BotFeedRow> rows(const BotID& bot, const std::optional<Feed>& feed, const std::vector<Bot>& bots,
                             const ChatBot& chatBot, const ChatTitleOf& title);

}  // namespace velto::kit::BotFeedAsking
