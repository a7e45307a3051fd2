#pragma once
// The hub actions of run cards: the cards of a bot or routine, one run's output, acknowledging a card
// and answering a run's question.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/feeds/FeedRunCard.h"
#include "VeltoKit/feeds/RoutineRunResult.h"

namespace velto::kit {

class HubAPI;

// "routine.cards"'s input; each key is written only when present.
struct RunCardsInput {
    std::optional<std::string> bot;  // a bot's wire name
    std::optional<std::string> routineId;
    std::optional<std::int64_t> limit;
    std::optional<bool> reading;

    // How many cards the kit asks for.
    static constexpr std::int64_t asked = 100;

    // Read strictly, every key optional.
    static RunCardsInput read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const RunCardsInput&) const = default;
};

// The cards of one bot and/or routine (each narrows only when given), at most 100, in the hub's order.
// One card that doesn't read fails the call.
asio::awaitable<platform::Result<std::vector<FeedRunCard>, HubFailure>> runCards(
    HubAPI& api, std::optional<std::string> bot, std::optional<std::string> routineId);

// The output of one run ("routine.result").
asio::awaitable<platform::Result<RoutineRunResult, HubFailure>> runResult(HubAPI& api, std::string runId);

// Tells the hub the user has seen a card ("routine.card"); the reply isn't read. `clientId` is one per
// acknowledgement, reused when the same one is sent again.
asio::awaitable<platform::Result<platform::Done, HubFailure>> acknowledgeRunCard(HubAPI& api, std::string cardId,
                                                                                 std::string clientId);

// Answers a run's question ("inbox.answer") with a chosen option and/or words, each sent only when given;
// the reply isn't read.
asio::awaitable<platform::Result<platform::Done, HubFailure>> answerRunAsk(HubAPI& api, std::string askId,
                                                                           std::optional<std::string> choice,
                                                                           std::optional<std::string> words,
                                                                           std::string clientId);

}  // namespace velto::kit
