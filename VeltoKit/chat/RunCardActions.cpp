/*
 * Runs the run-card actions against the engine's hub client. Each coroutine takes the client
 * first, ends early without one, and then drops its own hold on the engine, so a slow hub call
 * doesn't keep the engine alive. Acknowledging and answering go through withActionId, which gets
 * at the engine's stored ids through a weak pointer. Starting a reply makes no hub call and only
 * changes the engine's state.
 */
#include "VeltoKit/chat/RunCardActions.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include <asio/awaitable.hpp>

#include "Platform/foundation/Uuid.h"
#include "VeltoKit/chat/ActionIds.h"
#include "VeltoKit/chat/ChatEngine.h"
#include "VeltoKit/feeds/RunCardCalls.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/problems/PlainWords.h"

namespace velto::kit {

namespace {

// The engine is looked up at each use rather than held; null tells the caller that it is gone and
// there are no stored ids.
ActionIdsOf actionIDsOf(std::weak_ptr<ChatEngine> weak) {
    return [weak]() -> std::map<std::string, std::string>* {
        auto engine = weak.lock();
        return engine ? &engine->actionIDs : nullptr;
    };
}

// Falls back to a random UUID when the engine is gone or has no id maker, so a call under way
// still gets a client id.
std::function<std::string()> clientIDsOf(std::weak_ptr<ChatEngine> weak) {
    return [weak] {
        auto engine = weak.lock();
        return engine && engine->newClientId ? engine->newClientId() : platform::Uuid::random().text();
    };
}

// Turns a hub result into what the screens take: none for success, else the failure in words.
std::optional<std::string> problemOf(const platform::Result<platform::Done, HubFailure>& sent) {
    if (sent) return std::nullopt;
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
    // Must come after the client is taken. The client's shared pointer stays in this coroutine and
    // keeps it alive through the wait.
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
    std::weak_ptr<ChatEngine> weak = engine;
    engine.reset();
    // Holds the client and a copy of the card's id, so the call needs neither the engine nor the
    // card.
    ActionCall call = [client, cardID = card.id](std::string clientId) {
        return acknowledgeRunCard(*client, cardID, std::move(clientId));
    };
    // The key joins the action and the card's id, so acknowledging one card never shares a stored
    // client id with another card or with an answer.
    auto sending = withActionId(actionIDsOf(weak), "acknowledge " + card.id, clientIDsOf(weak), std::move(call));
    auto sent = co_await std::move(sending);
    co_return problemOf(sent);
}

platform::Awaitable<std::optional<std::string>> answer(std::shared_ptr<ChatEngine> engine, RunCardAsk ask,
                                                       std::optional<std::string> choice,
                                                       std::optional<std::string> words) {
    std::shared_ptr<HubAPI> client = engine->client();
    if (!client) co_return failureDescription(HubFailure(HubError::notJoined()));
    std::weak_ptr<ChatEngine> weak = engine;
    engine.reset();
    // Choice and words are kept in the call and copied out each time it runs, so running it again
    // sends the same answer.
    ActionCall call = [client, askID = ask.id, choice = std::move(choice), words = std::move(words)](std::string clientId) {
        return answerRunAsk(*client, askID, choice, words, std::move(clientId));
    };
    auto sending = withActionId(actionIDsOf(weak), "answer " + ask.id, clientIDsOf(weak), std::move(call));
    auto sent = co_await std::move(sending);
    co_return problemOf(sent);
}

// Works on a copy of the map and hands it back through the setter. A reply already set for this
// chat is replaced; those of other chats stay.
void reply(ChatEngine& engine, const RunCard& card, const std::string& chatID) {
    if (card.runId.empty()) return;
    std::map<std::string, RunReply> replies = engine.replyingTo();
    replies.insert_or_assign(chatID, RunReply{card.runId, card.routine});
    engine.setReplyingTo(std::move(replies));
}

}  // namespace velto::kit
