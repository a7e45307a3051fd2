#pragma once
// The chat engine's calls about bots: a bot's tests and a new look, which the whole client sees at once.

#include <memory>
#include <optional>

#include "Platform/dispatch/Awaitable.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/bots/BotTests.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/foundation/BotID.h"

namespace velto::kit {

class ChatEngine;

// None without a hub or on any failure.
platform::Awaitable<std::optional<BotTests>> tests(std::shared_ptr<ChatEngine> engine, BotID of);
// "bot.update" with a new client id each time; the look the hub kept (else the one asked) replaces the
// bot's in the engine as a bots event would. A failure is the hub's, passed on.
platform::Awaitable<platform::Result<platform::Done, HubFailure>> setBotLook(std::shared_ptr<ChatEngine> engine,
                                                                            BotID bot, BotLook look);

}  // namespace velto::kit
