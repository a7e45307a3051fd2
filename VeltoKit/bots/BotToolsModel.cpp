/*
 * Lets the user change tool levels and shows each pick at once, before the hub has answered. A
 * pick is laid over the list last read, a spawned save sends it, and the reply either updates the
 * tool in that list or leaves a message. The pick is then dropped, unless a newer one replaced it,
 * and the list is read again. Picks and messages are stored under the same key, so they line up
 * for one tool and bot.
 */
#include "VeltoKit/bots/BotToolsModel.h"

#include <algorithm>

#include "Platform/dispatch/Task.h"
#include "Platform/foundation/MapEntry.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Uuid.h"
#include "VeltoKit/bots/BotToolCalls.h"
#include "VeltoKit/connection/HubErrorRules.h"
#include "VeltoKit/library/LibraryText.h"
#include "VeltoKit/problems/PlainWords.h"

namespace velto::kit {

std::shared_ptr<BotToolsModel> BotToolsModel::create(HubReaderContext context, std::shared_ptr<HubAPI> client,
                                                     std::shared_ptr<HubReader<BotTools>> list, ClientIds clientIds) {
    if (!list) {
        // The client is captured by copy because the original is moved into the model below.
        HubReader<BotTools>::Read read = [client]() -> asio::awaitable<platform::Result<BotTools, HubFailure>> {
            if (!client) co_return HubFailure(HubError::notJoined());
            co_return co_await botTools(*client);
        };
        list = HubReader<BotTools>::make(context, every, std::nullopt, std::move(read));
    }
    return std::shared_ptr<BotToolsModel>(
        new BotToolsModel(context, std::move(client), std::move(list), std::move(clientIds)));
}

// Without an id source, each new change gets a random UUID.
BotToolsModel::BotToolsModel(HubReaderContext context, std::shared_ptr<HubAPI> client,
                             std::shared_ptr<HubReader<BotTools>> list, ClientIds clientIds)
    : list(std::move(list)),
      loop_(context.loop),
      client_(std::move(client)),
      clientIds_(clientIds ? std::move(clientIds) : [] { return platform::Uuid::random().text(); }) {}

const std::map<std::string, BotToolLevel>& BotToolsModel::picking() const { return picking_.get(); }

const std::map<std::string, std::string>& BotToolsModel::problems() const { return problems_.get(); }

// For the tool "chat.send" this gives "chat.send" for every bot and "chat.send|helper" for a bot
// named Helper. Lowercasing lets different spellings of the name's case share one entry.
std::string BotToolsModel::key(const BotTool& tool, std::optional<std::string_view> bot) {
    if (!bot) return tool.action;
    return tool.action + "|" + platform::lowercased(*bot);
}

BotToolLevel BotToolsModel::level(const BotTool& tool) const {
    const auto& picks = picking();
    auto it = picks.find(key(tool));
    return it == picks.end() ? tool.level : it->second;
}

// Only a pick waiting for this bot is looked up, not one waiting for every bot.
BotToolLevel BotToolsModel::level(const BotTool& tool, std::string_view bot) const {
    const auto& picks = picking();
    auto it = picks.find(key(tool, bot));
    return it == picks.end() ? tool.levelFor(bot) : it->second;
}

void BotToolsModel::putPicking(const std::string& k, std::optional<BotToolLevel> level) {
    picking_.update(
        [&](std::map<std::string, BotToolLevel>& picks) { return platform::putOrDrop(picks, k, std::move(level)); });
}

void BotToolsModel::putProblem(const std::string& k, std::optional<std::string> text) {
    problems_.update(
        [&](std::map<std::string, std::string>& all) { return platform::putOrDrop(all, k, std::move(text)); });
}

void BotToolsModel::pick(BotToolLevel picked, const BotTool& tool, std::optional<std::string> bot) {
    // The current level includes a waiting pick, so choosing the same level twice doesn't send a
    // second save.
    const BotToolLevel current = bot ? level(tool, *bot) : level(tool);
    const auto choices = tool.choices();
    if (picked == current || std::find(choices.begin(), choices.end(), picked) == choices.end()) return;
    const std::string pickKey = key(tool, bot);
    // Must be in place before the save starts, since the save later checks whether its own pick is
    // still the one held.
    putPicking(pickKey, picked);
    putProblem(pickKey, std::nullopt);
    // The save gets a weak pointer, so a slow hub doesn't keep the model alive.
    platform::spawn(loop_, save(weak_.weak(), tool, std::move(picked), std::move(bot))).detach();
}

asio::awaitable<void> BotToolsModel::save(platform::WeakPtr<BotToolsModel> weak, BotTool tool, BotToolLevel level,
                                          std::optional<std::string> bot) {
    const std::string pickKey = key(tool, bot);
    // The level is part of this key, so each level picked for a tool and bot has its own change
    // id.
    const std::string changeKey = pickKey + " " + level.rawValue();
    std::shared_ptr<HubAPI> client;
    std::string clientId;
    {
        auto* self = weak.get();
        if (!self) co_return;
        // Holding the client here keeps it alive through the wait, even if the model goes away.
        client = self->client_;
        auto it = self->changeIDs_.find(changeKey);
        // An id left by an earlier save with an unclear end is used again, so a retry reaches the
        // hub as the same change.
        if (it == self->changeIDs_.end()) it = self->changeIDs_.emplace(changeKey, self->clientIds_()).first;
        clientId = it->second;
    }

    std::optional<platform::Result<BotTool, HubFailure>> outcome;
    if (!client)
        outcome.emplace(HubFailure(HubError::notJoined()));
    else
        outcome.emplace(co_await setBotTool(*client, tool.action, level, bot, clientId));

    // The model may have gone during the wait, so the earlier pointer can't be reused.
    auto* self = weak.get();
    if (!self) co_return;
    // Guards a newer pick: if the user chose off and then ask before the first reply came, the
    // reply for off finds ask held and leaves it.
    auto stillPicked = [&] {
        const auto& picks = self->picking_.held();
        auto it = picks.find(pickKey);
        return it != picks.end() && it->second == level;
    };
    if (*outcome) {
        self->changeIDs_.erase(changeKey);
        const BotTool& saved = outcome->value();
        // Done before the pick is dropped, so the shown level doesn't jump back to the old one in
        // between. A tool no longer in the list isn't added.
        self->list->adjust([&](BotTools& held) {
            auto it = std::find_if(held.tools.begin(), held.tools.end(),
                                   [&](const BotTool& t) { return t.action == saved.action; });
            if (it != held.tools.end()) *it = saved;
        });
        if (stillPicked()) self->putPicking(pickKey, std::nullopt);
    } else {
        const HubFailure& failure = outcome->error();
        // If the hub never got the change, its id is dropped. Otherwise the change may have been
        // made, so the id stays for a retry and the message says the result is unclear.
        const bool neverGotIt = hubNeverGotIt(failure);
        if (neverGotIt) self->changeIDs_.erase(changeKey);
        const std::string words = failureDescription(failure);
        self->putProblem(pickKey, neverGotIt ? words : "Couldn't tell whether it changed. " + words);
        if (stillPicked()) self->putPicking(pickKey, std::nullopt);
    }
    // Its own hold on the reader lets the refresh finish without the model. It runs after failures
    // too, which shows the hub's real level when the outcome was unclear.
    auto reader = self->list;
    co_await reader->refresh();
}

}  // namespace velto::kit
