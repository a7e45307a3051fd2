/*
 * Plans how locally kept bot colours move to the hub, and sends one bot's look there. Planning
 * only returns steps; carrying them out is left to the caller, with updateBotLook as the call that
 * sets a look.
 */
#include "VeltoKit/bots/BotColourMigration.h"

#include <asio/awaitable.hpp>

#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/bots/BotColourNames.h"
#include "VeltoKit/bots/BotMakerCalls.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

std::vector<BotColourMigration::Step> BotColourMigration::steps(const std::vector<Bot>& bots, const Local& local) {
    std::vector<Step> out;
    for (const Bot& bot : bots) {
        if (!bot.made) continue;
        const std::string wire = bot.id.rawValue();
        const auto colour = local(wire);
        if (!colour) continue;
        // The hub's look wins even if its colour differs from the local one. Once a push has
        // landed and the bots are read again, the same bot yields forget.
        if (bot.look)
            out.push_back(Step::forget(wire));
        else
            out.push_back(Step::push(wire, BotLook{std::string(plainMark), BotColourNames::name(*colour)}));
    }
    return out;
}

platform::json::Ordered BotLookChange::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    out["bot"] = bot;
    out["look"] = look.toJson();
    out["clientId"] = clientId;
    return out;
}

// The clientId comes from the caller, who can therefore repeat a call under the same one.
platform::Awaitable<platform::Result<MadeBot, HubFailure>> updateBotLook(HubAPI& api, std::string bot, BotLook look,
                                                                         std::string clientId) {
    BotLookChange change{std::move(bot), std::move(look), std::move(clientId)};
    auto input = change.toJson();
    auto reply = co_await api.actionAs<MadeBotAnswer>("bot.update", std::move(input));
    if (!reply) co_return reply.error();
    co_return std::move(reply).value().bot;
}

}  // namespace velto::kit
