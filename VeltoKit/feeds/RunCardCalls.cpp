/*
 * Sends the run card actions through HubAPI. Each call builds its JSON input, awaits the hub and
 * hands a failure back as the result's error. The two that fetch data have the reply decoded by
 * actionAs, while the two that report something go through unreadReply. Texts are taken by value
 * so that they live in the coroutine's frame across the wait; the HubAPI is only referred to and
 * must outlive the call.
 */
#include "VeltoKit/feeds/RunCardCalls.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

RunCardsInput RunCardsInput::read(const platform::json::Obj& o) {
    // Filled by position: bot and routineId share a type, so a swap would go unnoticed by the
    // compiler.
    return RunCardsInput{o.optional<std::string>("bot"), o.optional<std::string>("routineId"),
                         o.optional<std::int64_t>("limit"), o.optional<bool>("reading")};
}

// An input with nothing set gives an empty object, not one with null values.
platform::json::Ordered RunCardsInput::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    platform::json::putOptional(out, "bot", bot);
    platform::json::putOptional(out, "routineId", routineId);
    platform::json::putOptional(out, "limit", limit);
    platform::json::putOptional(out, "reading", reading);
    return out;
}

asio::awaitable<platform::Result<std::vector<FeedRunCard>, HubFailure>> runCards(
    HubAPI& api, std::optional<std::string> bot, std::optional<std::string> routineId) {
    // reading stays unset and so isn't sent: for a bot "x" and no routine the input is bot "x" and
    // limit 100.
    const RunCardsInput input{std::move(bot), std::move(routineId), RunCardsInput::asked, std::nullopt};
    auto reply = co_await api.actionAs<FeedRunCards>("routine.cards", input.toJson());
    // The error has to leave first, as value() is for a reply that succeeded; then the cards are
    // moved out of their wrapper.
    if (!reply) co_return reply.error();
    co_return std::move(reply).value().cards;
}

asio::awaitable<platform::Result<RoutineRunResult, HubFailure>> runResult(HubAPI& api, std::string runId) {
    platform::json::Ordered input = platform::json::Ordered::object();
    input["runId"] = std::move(runId);
    co_return co_await api.actionAs<RoutineRunResult>("routine.result", std::move(input));
}

namespace {

// Uses action instead of actionAs, so the shape of a successful reply can't fail the call; the
// hub's own failure still comes through.
asio::awaitable<platform::Result<platform::Done, HubFailure>> unreadReply(HubAPI& api, std::string name,
                                                                         platform::json::Ordered input) {
    auto reply = co_await api.action(std::move(name), std::move(input));
    if (!reply) co_return reply.error();
    co_return platform::Done{};
}

}  // namespace

// The clientId comes from the caller because one made here would differ on each resend.
asio::awaitable<platform::Result<platform::Done, HubFailure>> acknowledgeRunCard(HubAPI& api, std::string cardId,
                                                                                 std::string clientId) {
    platform::json::Ordered input = platform::json::Ordered::object();
    input["cardId"] = std::move(cardId);
    input["clientId"] = std::move(clientId);
    co_return co_await unreadReply(api, "routine.card", std::move(input));
}

asio::awaitable<platform::Result<platform::Done, HubFailure>> answerRunAsk(HubAPI& api, std::string askId,
                                                                           std::optional<std::string> choice,
                                                                           std::optional<std::string> words,
                                                                           std::string clientId) {
    platform::json::Ordered input = platform::json::Ordered::object();
    input["askId"] = std::move(askId);
    // The option goes out as "answer" and the words as "note". With neither given, the call is
    // still sent, holding just askId and clientId.
    platform::json::putOptional(input, "answer", choice);
    platform::json::putOptional(input, "note", words);
    input["clientId"] = std::move(clientId);
    co_return co_await unreadReply(api, "inbox.answer", std::move(input));
}

}  // namespace velto::kit
