/*
 * Sorts the feed's entries by the bot they concern and finds the questions that no entry stands
 * for. Cards are matched through bot(), which can fall back to names and chats, while in-chat
 * entries and questions must carry the bot's raw identifier. count() and rows() draw on the same
 * three sources, but rows() also filters, so the two can differ. Without a feed the lists are
 * empty and the count is 0.
 */
#include "VeltoKit/feeds/BotFeedAsking.h"

#include <set>
#include <string_view>

namespace velto::kit::BotFeedAsking {

std::vector<FeedEntry> openCards(const std::optional<Feed>& feed) {
    std::vector<FeedEntry> out;
    if (!feed) return out;
    for (const auto& e : feed->rows)
        if (e.kind != FeedKind::problem) out.push_back(e);
    return out;
}

std::optional<std::string> chat(const FeedEntry& entry) { return entry.chatId ? entry.chatId : entry.from.chatId; }

std::optional<BotID> bot(const FeedEntry& entry, const std::vector<Bot>& bots, const ChatBot& chatBot) {
    // An identifier in the origin settles the matter; names and chats are not tried after it.
    if (entry.from.bot) return BotID::fromRaw(*entry.from.bot);
    // The sender hides the origin's bot name even when it matches no bot. The first bot with an
    // equal name wins, and without a match the chat decides.
    if (const auto& name = entry.sender ? entry.sender : entry.from.botName) {
        for (const auto& b : bots)
            if (b.name == *name) return b.id;
    }
    if (auto c = chat(entry)) return chatBot ? chatBot(*c) : std::nullopt;
    return std::nullopt;
}

bool speaks(const FeedEntry& entry, const FeedAsking& ask) {
    // An entry can stand for a question by its chat or by the request, and each may appear in a
    // field or only inside the key, as "chat:" or "ask:" plus the identifier.
    if (auto c = chat(entry); c && *c == ask.chatId) return true;
    if (entry.key == "chat:" + ask.chatId) return true;
    if (entry.from.requestId && *entry.from.requestId == ask.requestId) return true;
    return entry.key == "ask:" + ask.requestId;
}

std::vector<FeedAsking> silent(const std::optional<Feed>& feed) {
    std::vector<FeedAsking> out;
    if (!feed) return out;
    // Problem rows are left out, so a question whose chat has nothing but a problem still counts
    // as silent.
    std::vector<FeedEntry> spoken = openCards(feed);
    spoken.insert(spoken.end(), feed->later.begin(), feed->later.end());
    spoken.insert(spoken.end(), feed->inChat.begin(), feed->inChat.end());
    for (const auto& ask : feed->asking) {
        bool heard = false;
        for (const auto& e : spoken)
            if (speaks(e, ask)) {
                heard = true;
                break;
            }
        if (!heard) out.push_back(ask);
    }
    return out;
}

std::vector<FeedEntry> cards(const std::optional<Feed>& feed, const BotID& bot_, const std::vector<Bot>& bots,
                             const ChatBot& chatBot) {
    std::vector<FeedEntry> out;
    for (auto& e : openCards(feed))
        if (bot(e, bots, chatBot) == bot_) out.push_back(std::move(e));
    return out;
}

std::vector<FeedEntry> inChat(const std::optional<Feed>& feed, const BotID& bot) {
    std::vector<FeedEntry> out;
    if (!feed) return out;
    const std::string word = bot.rawValue();
    for (const auto& e : feed->inChat)
        if (e.from.bot && *e.from.bot == word) out.push_back(e);
    return out;
}

namespace {

std::vector<FeedAsking> silentOf(const std::optional<Feed>& feed, const BotID& bot) {
    std::vector<FeedAsking> out;
    const std::string word = bot.rawValue();
    for (auto& a : silent(feed))
        if (a.bot == word) out.push_back(std::move(a));
    return out;
}

}  // namespace

std::int64_t count(const BotID& bot, const std::optional<Feed>& feed, const std::vector<Bot>& bots,
                   const ChatBot& chatBot) {
    // A card that is also in-chat plus one secret card make 3 here, while rows() shows a single
    // row for them.
    return static_cast<std::int64_t>(cards(feed, bot, bots, chatBot).size() + inChat(feed, bot).size() +
                                     silentOf(feed, bot).size());
}

std::vector<BotFeedRow> rows(const BotID& bot, const std::optional<Feed>& feed, const std::vector<Bot>& bots,
                             const ChatBot& chatBot, const ChatTitleOf& title) {
    std::vector<FeedEntry> entries = cards(feed, bot, bots, chatBot);
    // In-chat entries go behind the cards, so when both hold the same key the card is the one kept
    // below.
    for (auto& e : inChat(feed, bot)) entries.push_back(std::move(e));
    std::vector<BotFeedRow> out;
    std::set<std::string> keys;
    for (auto& e : entries) {
        if (std::string_view(e.key).starts_with("secret:")) continue;
        if (!keys.insert(e.key).second) continue;
        out.push_back(BotFeedRow::card(std::move(e)));
    }
    for (auto& ask : silentOf(feed, bot)) {
        std::optional<std::string> named = title ? title(ask.chatId) : std::nullopt;
        std::string words = named ? std::move(*named) : std::string("a session");
        // The question is moved only now, after its chat identifier has been used for the title.
        out.push_back(BotFeedRow::paused(BotFeedPaused{std::move(ask), std::move(words)}));
    }
    return out;
}

}  // namespace velto::kit::BotFeedAsking
