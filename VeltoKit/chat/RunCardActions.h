#pragma once
// The chat engine's run-card actions for the screens that show run cards: the cards of a bot or routine,
// one run's output, acknowledging a card, answering a run's question and starting a reply to a run.
// Main loop only; each suspends only for its hub call.

#include <optional>
#include <string>
#include <vector>

#include "Platform/dispatch/Awaitable.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/feeds/FeedRunCard.h"
#include "VeltoKit/feeds/RoutineRunResult.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/RunCard.h"

namespace velto::kit {

class ChatEngine;

// The cards of the bot and/or routine (each narrows only when given), in the hub's order. Without a
// client: fails with "not joined" and sends nothing.
platform::Awaitable<platform::Result<std::vector<FeedRunCard>, HubFailure>> runCards(
    std::shared_ptr<ChatEngine> engine, std::optional<BotID> bot, std::optional<std::string> routineId);

// The output of the card's run. Without a client: fails with "not joined" and sends nothing.
platform::Awaitable<platform::Result<RoutineRunResult, HubFailure>> result(std::shared_ptr<ChatEngine> engine,
                                                                          RunCard card);

// Tells the hub the card was seen. None on success, else the problem text; a retry after a failure the
// hub may have taken sends the same client id.
platform::Awaitable<std::optional<std::string>> acknowledge(std::shared_ptr<ChatEngine> engine, RunCard card);

// Answers a run's question with a chosen option and/or words (each sent only when given). None on
// success, else the problem text; retried as `acknowledge` is.
platform::Awaitable<std::optional<std::string>> answer(std::shared_ptr<ChatEngine> engine, RunCardAsk ask,
                                                       std::optional<std::string> choice,
                                                       std::optional<std::string> words);

// The chat's next message replies to the card's run; a card without a run changes nothing.
void reply(ChatEngine& engine, const RunCard& card, const std::string& chatID);

}  // namespace velto::kit
