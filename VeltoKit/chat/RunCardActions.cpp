#include "VeltoKit/chat/RunCardActions.h"

#include <map>
#include <memory>
#include <utility>

#include <asio/awaitable.hpp>

#include "Platform/foundation/Uuid.h"
#include "VeltoKit/chat/ChatEngine.h"
#include "VeltoKit/connection/HubErrorRules.h"
#include "VeltoKit/feeds/RunCardCalls.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/problems/PlainWords.h"

namespace velto::kit {

namespace {

// The client id kept for the action's key: the one of an earlier try that the hub may have taken, else a
// new one. Stored before the call, so a second press while the first waits sends the same id.
std::string clientIDFor(ChatEngine& engine, const std::string& key) {
    auto found = engine.actionIDs.find(key);
    if (found != engine.actionIDs.end()) return found->second;
    std::string made = platform::Uuid::random().text();
    engine.actionIDs[key] = made;
    return made;
}

// Forgets the key's id once the hub took the action, or surely never got it.
std::optional<std::string> settle(const std::weak_ptr<ChatEngine>& weak, const std::string& key,
                                  const platform::Result<platform::Done, HubFailure>& sent) {
    auto engine = weak.lock();
    if (sent) {
        if (engine) engine->actionIDs.erase(key);
        return std::nullopt;
    }
    if (engine && hubNeverGotIt(sent.error())) engine->actionIDs.erase(key);
    return failureDescription(sent.error());
}

}  // namespace

// Each call is made and named in a statement of its own before it is awaited: g++ 12 destroys
// temporaries of a statement that awaits twice.

platform::Awaitable<platform::Result<std::vector<FeedRunCard>, HubFailure>> runCards(
    std::shared_ptr<ChatEngine> engine, std::optional<BotID> bot, std::optional<std::string> routineId) {
    std::shared_ptr<HubAPI> client = engine->client();
    if (!client) co_return HubFailure(HubError::notJoined());
    std::optional<std::string> wire;
    if (bot) wire = bot->rawValue();
    engine.reset();
    auto reading = kit::runCards(*client, std::move(wire), std::move(routineId));
    co_return co_await std::move(reading);
}

platform::Awaitable<platform::Result<RoutineRunResult, HubFailure>> result(std::shared_ptr<ChatEngine> engine,
                                                                          RunCard card) {
    std::shared_ptr<HubAPI> client = engine->client();
    if (!client) co_return HubFailure(HubError::notJoined());
    engine.reset();
    auto reading = runResult(*client, std::move(card.runId));
    co_return co_await std::move(reading);
}

platform::Awaitable<std::optional<std::string>> acknowledge(std::shared_ptr<ChatEngine> engine, RunCard card) {
    std::shared_ptr<HubAPI> client = engine->client();
    if (!client) co_return failureDescription(HubFailure(HubError::notJoined()));
    const std::string key = "acknowledge " + card.id;
    std::string clientID = clientIDFor(*engine, key);
    std::weak_ptr<ChatEngine> weak = engine;
    engine.reset();
    auto sending = acknowledgeRunCard(*client, card.id, std::move(clientID));
    auto sent = co_await std::move(sending);
    co_return settle(weak, key, sent);
}

platform::Awaitable<std::optional<std::string>> answer(std::shared_ptr<ChatEngine> engine, RunCardAsk ask,
                                                       std::optional<std::string> choice,
                                                       std::optional<std::string> words) {
    std::shared_ptr<HubAPI> client = engine->client();
    if (!client) co_return failureDescription(HubFailure(HubError::notJoined()));
    const std::string key = "answer " + ask.id;
    std::string clientID = clientIDFor(*engine, key);
    std::weak_ptr<ChatEngine> weak = engine;
    engine.reset();
    auto sending = answerRunAsk(*client, ask.id, std::move(choice), std::move(words), std::move(clientID));
    auto sent = co_await std::move(sending);
    co_return settle(weak, key, sent);
}

void reply(ChatEngine& engine, const RunCard& card, const std::string& chatID) {
    if (card.runId.empty()) return;
    std::map<std::string, RunReply> replies = engine.replyingTo();
    replies.insert_or_assign(chatID, RunReply{card.runId, card.routine});
    engine.setReplyingTo(std::move(replies));
}

}  // namespace velto::kit
