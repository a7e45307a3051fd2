/*
 * Makes bot calls to the hub through an engine's client and brings a changed look back into that
 * engine's state. The engine learns of a new look only after the hub took it, so a refused one
 * never reaches its bots from here. The colour move is built on that same call, pushing one look
 * after another. A set shared by all engines marks those with a move under way.
 */
#include "VeltoKit/bots/BotEngineCalls.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Uuid.h"
#include <set>

#include "VeltoKit/bots/BotColourMigration.h"
#include "VeltoKit/bots/MadeBot.h"
#include "VeltoKit/chat/ChatEngine.h"
#include "VeltoKit/foundation/HubEvent.h"
#include "VeltoKit/hub/HubAPI.h"

namespace velto::kit {

platform::Awaitable<std::optional<BotTests>> tests(std::shared_ptr<ChatEngine> engine, BotID of) {
    // Keeps the client alive across the wait, since the call takes it by reference.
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
    std::string clientId = engine->newClientId ? engine->newClientId() : platform::Uuid::random().text();
    // Held weakly across the call, as the engine's own tasks are.
    std::weak_ptr<ChatEngine> weak = engine;
    // The parameter lives as long as the coroutine, so without this the engine would be held until
    // the reply came.
    engine.reset();
    auto made = co_await updateBotLook(*client, bot.rawValue(), look, std::move(clientId));
    if (!made) co_return made.error();
    const BotLook kept = made->look.value_or(look);
    auto self = weak.lock();
    // The hub has taken the look, so this is a success even with no engine left to update.
    if (!self) co_return platform::Done{};
    // Read after the wait, so changes that reached the engine meanwhile aren't overwritten by an
    // older list.
    std::vector<Bot> bots = self->state().bots;
    for (Bot& b : bots)
        if (b.id == bot) b.look = kept;
    // No event goes out when the bot is gone or already has this look.
    if (bots != self->state().bots)
        self->applyEvents({HubEvent{HubEvent::Bots{std::move(bots), self->state().newChatBot}}});
    co_return platform::Done{};
}

namespace {

// The engines whose colours are moving now; main loop only.
std::set<const ChatEngine*>& enginesMovingColours() {
    static std::set<const ChatEngine*> moving;
    return moving;
}

}  // namespace

platform::Awaitable<void> moveLocalBotColours(std::shared_ptr<ChatEngine> engine,
                                              std::function<std::optional<uint32_t>(const std::string&)> local,
                                              std::function<void(const std::string&)> forget) {
    const ChatEngine* key = engine.get();
    if (engine->connection() != HubConnection::live || engine->showingSaved() || !engine->state().botsKnown ||
        enginesMovingColours().contains(key))
        co_return;
    // Marked before the first wait, so a second call made during that wait finds the mark and
    // leaves.
    enginesMovingColours().insert(key);
    // Takes the mark off on every way out, also when the coroutine is destroyed while waiting. The
    // pointer is only a key and is never followed.
    struct Done {
        const ChatEngine* key;
        ~Done() { enginesMovingColours().erase(key); }
    } done{key};
    const auto steps = BotColourMigration::steps(engine->state().bots, local);
    for (const auto& step : steps) {
        if (step.kind == BotColourMigration::Step::Case::forget) {
            forget(step.bot);
            continue;
        }
        auto pushed = co_await setBotLook(engine, BotID::fromRaw(step.bot), step.look);
        // A failed push doesn't stop the loop; the next bot still gets its turn.
        if (pushed) forget(step.bot);
    }
}

}  // namespace velto::kit
