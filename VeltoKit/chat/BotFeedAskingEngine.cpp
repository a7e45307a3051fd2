/*
 * Answers for the bot feed by handing the engine's bot list and chat lookups to the overloads that
 * take them as arguments; nothing is kept here between calls.
 */
#include "VeltoKit/chat/BotFeedAskingEngine.h"

#include "VeltoKit/chat/ChatEngine.h"
#include "VeltoKit/chat/ChatTitle.h"

namespace velto::kit::BotFeedAsking {

namespace {

// The function returned holds the engine by reference and must not outlive it; an id the engine
// has no chat for gives no bot.
ChatBot chatBotOf(const ChatEngine& engine) {
    return [&engine](const std::string& id) -> std::optional<BotID> {
        if (auto c = engine.chat(id)) return c->bot;
        return std::nullopt;
    };
}

}  // namespace

std::optional<BotID> bot(const FeedEntry& entry, const ChatEngine& engine) {
    return bot(entry, engine.bots(), chatBotOf(engine));
}

std::int64_t count(const BotID& bot, const std::optional<Feed>& feed, const ChatEngine& engine) {
    return count(bot, feed, engine.bots(), chatBotOf(engine));
}

std::vector<BotFeedRow> rows(const BotID& bot, const std::optional<Feed>& feed, const ChatEngine& engine) {
    return rows(bot, feed, engine.bots(), chatBotOf(engine), [&engine](const std::string& id) -> std::optional<std::string> {
        if (auto c = engine.chat(id)) return ChatTitle::full(c->title);
        return std::nullopt;
    });
}

}  // namespace velto::kit::BotFeedAsking
