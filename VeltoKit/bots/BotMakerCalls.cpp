/*
 * Turns each bot operation into one named hub action: a function builds a JSON input, awaits
 * `actionAs` with the type that reads the reply, and hands back either what the caller wanted or
 * the error as it came. Replies that wrap their payload under a key get a small reader type here,
 * unwrapped after the error check. The functions are lazy coroutines, so `api` must live until the
 * call ends, and a `draft` passed by reference must still exist when the call is awaited.
 */
#include "VeltoKit/bots/BotMakerCalls.h"

#include "Platform/foundation/Json.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

MadeBotAnswer MadeBotAnswer::read(const platform::json::Obj& o) { return {o.required<MadeBot>("bot")}; }

namespace {

using platform::json::Ordered;

struct BotProviders {
    std::vector<Bot> providers;
    static BotProviders read(const platform::json::Obj& o) { return {o.required<std::vector<Bot>>("providers")}; }
};

// Its value is not used.
struct BotRemoved {
    // Reading the key is the whole check: the text is dropped, yet a reply without it does not
    // count as a deletion.
    static BotRemoved read(const platform::json::Obj& o) {
        (void)o.required<std::string>("removed");
        return {};
    }
};

Ordered botOnly(std::string bot) {
    Ordered input = Ordered::object();
    input["bot"] = std::move(bot);
    return input;
}

}  // namespace

// Shared by create, which passes no bot, and update, which passes the id, so the two inputs differ
// only in the "bot" key.
Ordered botChange(const std::optional<std::string>& bot, const BotDraft& draft, const std::string& clientId) {
    Ordered input = Ordered::object();
    platform::json::putOptional(input, "bot", bot);
    // The draft writes into this same object, not a nested one; "clientId" is set afterwards, so
    // it wins over a draft key of that name.
    draft.writeInto(input);
    input["clientId"] = clientId;
    return input;
}

BotCall<std::vector<Bot>> botProviders(HubAPI& api) {
    auto reply = co_await api.actionAs<BotProviders>("bot.providers", Ordered::object());
    if (!reply) co_return reply.error();
    co_return std::move(reply).value().providers;
}

BotCall<MadeBot> createBot(HubAPI& api, const BotDraft& draft, std::string clientId) {
    auto reply = co_await api.actionAs<MadeBotAnswer>("bot.create", botChange(std::nullopt, draft, clientId));
    if (!reply) co_return reply.error();
    co_return std::move(reply).value().bot;
}

BotCall<MadeBot> readBot(HubAPI& api, std::string bot) {
    auto reply = co_await api.actionAs<MadeBotAnswer>("bot.read", botOnly(std::move(bot)));
    if (!reply) co_return reply.error();
    co_return std::move(reply).value().bot;
}

BotCall<MadeBot> updateBot(HubAPI& api, std::string bot, const BotDraft& draft, std::string clientId) {
    auto reply = co_await api.actionAs<MadeBotAnswer>("bot.update", botChange(std::move(bot), draft, clientId));
    if (!reply) co_return reply.error();
    co_return std::move(reply).value().bot;
}

BotCall<BotHello> sayHello(HubAPI& api, std::string bot) {
    // The reply type is already the result type, so success and failure both pass straight through
    // without unwrapping.
    co_return co_await api.actionAs<BotHello>("bot.hello", botOnly(std::move(bot)), platform::Duration(90));
}

BotCall<BotInstructionsDraft> draftBotInstructions(HubAPI& api, std::string description, std::string provider,
                                                   std::string name) {
    Ordered input = Ordered::object();
    input["description"] = std::move(description);
    input["provider"] = std::move(provider);
    input["name"] = std::move(name);
    co_return co_await api.actionAs<BotInstructionsDraft>("bot.instructions.draft", std::move(input),
                                                          platform::Duration(150));
}

BotCall<platform::Done> deleteBot(HubAPI& api, std::string bot, std::string clientId) {
    Ordered input = botOnly(std::move(bot));
    input["clientId"] = std::move(clientId);
    auto reply = co_await api.actionAs<BotRemoved>("bot.delete", std::move(input));
    if (!reply) co_return reply.error();
    co_return platform::Done{};
}

}  // namespace velto::kit
