#pragma once
// The bot maker's hub actions, as free functions over any HubAPI: list the provider bots, make, read,
// change, greet and delete a bot, and have a provider write its instructions. Every failure, an unreadable
// reply included, passes to the caller unchanged.

#include <asio/awaitable.hpp>

#include <string>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/bots/BotDraft.h"
#include "VeltoKit/bots/BotHello.h"
#include "VeltoKit/bots/MadeBot.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/foundation/Bot.h"

namespace velto::kit {

class HubAPI;

template <class T>
using BotCall = asio::awaitable<platform::Result<T, HubFailure>>;

// "bot.providers" with an empty object: the bots a new bot can run on.
BotCall<std::vector<Bot>> botProviders(HubAPI& api);
// "bot.create" with the draft's keys and "clientId".
BotCall<MadeBot> createBot(HubAPI& api, const BotDraft& draft, std::string clientId);
// "bot.read" with "bot".
BotCall<MadeBot> readBot(HubAPI& api, std::string bot);
// "bot.update" with "bot", the draft's keys and "clientId".
BotCall<MadeBot> updateBot(HubAPI& api, std::string bot, const BotDraft& draft, std::string clientId);
// "bot.hello" with "bot"; waits up to 90 s.
BotCall<BotHello> sayHello(HubAPI& api, std::string bot);
// "bot.instructions.draft" with "description", "provider" and "name"; waits up to 150 s.
BotCall<BotInstructionsDraft> draftBotInstructions(HubAPI& api, std::string description, std::string provider,
                                                   std::string name);
// "bot.delete" with "bot" and "clientId"; a reply without a "removed" text fails.
BotCall<platform::Done> deleteBot(HubAPI& api, std::string bot, std::string clientId);

// The input of "bot.create" and "bot.update": one flat object, "bot" first when given, the draft's keys,
// then "clientId".
platform::json::Ordered botChange(const std::optional<std::string>& bot, const BotDraft& draft,
                                  const std::string& clientId);

// The reply of "bot.create", "bot.read" and "bot.update": {"bot": a made bot}.
struct MadeBotAnswer {
    MadeBot bot;
    static MadeBotAnswer read(const platform::json::Obj& o);
};

}  // namespace velto::kit
