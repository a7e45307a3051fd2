#pragma once
// The chat engine's calls about bots: a bot's tests and a new look, which the whole client sees at once.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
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
// Moves the colours kept on this device for the bots the user made to the hub, one bot at a time: a
// colour the hub took, or one for a bot that has a look there already, is forgotten; a failed push keeps
// it for the next call. Only while live, not showing saved contents, once the bots are known, and not
// while another move of this engine runs.
platform::Awaitable<void> moveLocalBotColours(std::shared_ptr<ChatEngine> engine,
                                              std::function<std::optional<uint32_t>(const std::string&)> local,
                                              std::function<void(const std::string&)> forget);

}  // namespace velto::kit
