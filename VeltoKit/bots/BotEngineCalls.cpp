#include "VeltoKit/bots/BotEngineCalls.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Uuid.h"
#include "VeltoKit/bots/MadeBot.h"
#include "VeltoKit/chat/ChatEngine.h"
#include "VeltoKit/hub/HubAPI.h"

namespace velto::kit {

platform::Awaitable<std::optional<BotTests>> tests(std::shared_ptr<ChatEngine> engine, BotID of) {
    std::shared_ptr<HubAPI> client = engine->client();
    if (!client) co_return std::nullopt;
    auto read = co_await botTests(*client, std::move(of));
    if (!read) co_return std::nullopt;
    co_return std::move(read).value();
}

platform::Awaitable<platform::Result<platform::Done, HubFailure>> setBotLook(std::shared_ptr<ChatEngine> engine,
                                                                            BotID bot, BotLook look) {
    std::shared_ptr<HubAPI> client = engine->client();
    if (!client) co_return HubFailure(HubError::notJoined());
    platform::json::Ordered input = platform::json::Ordered::object();
    input["bot"] = bot.rawValue();
    input["look"] = look.toJson();
    input["clientId"] = engine->newClientId ? engine->newClientId() : platform::Uuid::random().text();
    // Held weakly across the call, as the engine's own tasks are.
    std::weak_ptr<ChatEngine> weak = engine;
    engine.reset();
    auto made = co_await client->actionAs<MadeBot>("bot.update", std::move(input));
    if (!made) co_return made.error();
    const BotLook kept = made->look.value_or(look);
    auto self = weak.lock();
    if (!self) co_return platform::Done{};
    std::vector<Bot> bots = self->state().bots;
    for (Bot& b : bots)
        if (b.id == bot) b.look = kept;
    if (bots != self->state().bots)
        self->applyEvents({HubEvent{HubEvent::Bots{std::move(bots), self->state().newChatBot}}});
    co_return platform::Done{};
}

}  // namespace velto::kit
