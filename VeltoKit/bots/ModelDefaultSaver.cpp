/*
 * Keeps, by bot key, what is known of made bots' models, which saves are running and how the last
 * ones failed. For a made bot, read and make ask the hub and store the reply here, and saved and
 * problem answer from those maps. For any other bot the settings model holds the value and the
 * failure, and this class just finds the right setting in it. After each wait for the hub the
 * object is looked up again through a weak pointer, since it may be gone.
 */
#include "VeltoKit/bots/ModelDefaultSaver.h"

#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/MapEntry.h"
#include "Platform/foundation/Uuid.h"
#include "VeltoKit/bots/BotMakerCalls.h"
#include "VeltoKit/bots/ModelDefault.h"
#include "VeltoKit/discovery/HubSettingsModel.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"
#include "VeltoKit/problems/PlainWords.h"

namespace velto::kit {

std::shared_ptr<ModelDefaultSaver> ModelDefaultSaver::create(std::shared_ptr<HubAPI> api, ClientIds clientIds) {
    return std::shared_ptr<ModelDefaultSaver>(new ModelDefaultSaver(std::move(api), std::move(clientIds)));
}

ModelDefaultSaver::ModelDefaultSaver(std::shared_ptr<HubAPI> api, ClientIds clientIds)
    : api(std::move(api)), clientIds_(clientIds ? std::move(clientIds) : [] { return platform::Uuid::random().text(); }) {}

const std::map<std::string, MadeBot>& ModelDefaultSaver::made() const { return made_.get(); }

const std::set<std::string>& ModelDefaultSaver::saving() const { return saving_.get(); }

const std::map<std::string, std::string>& ModelDefaultSaver::problems() const { return problems_.get(); }

void ModelDefaultSaver::putMade(const std::string& key, MadeBot bot) {
    made_.update([&](std::map<std::string, MadeBot>& all) {
        auto it = all.find(key);
        // The callback's result tells whether the map changed; an equal bot leaves it as it was
        // and reports false.
        if (it != all.end() && it->second == bot) return false;
        all.insert_or_assign(key, std::move(bot));
        return true;
    });
}

void ModelDefaultSaver::putSaving(const std::string& key, bool on) {
    saving_.update([&](std::set<std::string>& all) { return on ? all.insert(key).second : all.erase(key) != 0; });
}

void ModelDefaultSaver::putProblem(const std::string& key, std::optional<std::string> text) {
    problems_.update(
        [&](std::map<std::string, std::string>& all) { return platform::putOrDrop(all, key, std::move(text)); });
}

// Null while the settings list hasn't got a value or holds no such setting for the bot. The
// pointer is borrowed from the settings model.
const HubSetting* ModelDefaultSaver::modelSetting(const Bot& bot, const HubSettingsModel& settings) {
    const auto& list = settings.list->value();
    if (!list) return nullptr;
    return list->setting(settingKey, "bot:" + bot.id.rawValue());
}

asio::awaitable<void> ModelDefaultSaver::read(Bot bot) {
    if (!bot.made || !api) co_return;
    // Everything needed after the wait is taken before it: the coroutine keeps the hub alive
    // itself, while `this` may be destroyed meanwhile and is reached through `self` alone.
    platform::WeakPtr<ModelDefaultSaver> weak = weak_.weak();
    const std::string key = bot.id.rawValue();
    std::shared_ptr<HubAPI> hub = api;
    auto reply = co_await readBot(*hub, key);
    auto* self = weak.get();
    if (!self || !reply) co_return;
    self->putMade(key, std::move(reply).value());
}

std::optional<std::string> ModelDefaultSaver::saved(const Bot& bot, const HubSettingsModel& settings) const {
    if (bot.made) {
        const auto& all = made();
        auto it = all.find(bot.id.rawValue());
        // Nothing is fetched here, so a made bot has no saved value until read or a successful
        // make has stored it.
        if (it == all.end()) return std::nullopt;
        return it->second.model;
    }
    const HubSetting* setting = modelSetting(bot, settings);
    if (!setting) return std::nullopt;
    return settings.value(*setting);
}

std::optional<std::string> ModelDefaultSaver::problem(const Bot& bot, const HubSettingsModel& settings) const {
    if (bot.made) {
        const auto& all = problems();
        auto it = all.find(bot.id.rawValue());
        if (it == all.end()) return std::nullopt;
        return it->second;
    }
    const HubSetting* setting = modelSetting(bot, settings);
    if (!setting) return std::nullopt;
    // The settings model keys its problems by the setting's id, not by the bot key used above.
    auto it = settings.problems().find(setting->id());
    if (it == settings.problems().end()) return std::nullopt;
    return it->second;
}

// The pick, control and bot are taken by value so they outlive the caller's while the hub answers.
// `settings` is a reference and must still live when the coroutine starts, but isn't touched after
// the wait.
asio::awaitable<void> ModelDefaultSaver::make(std::string picked, BotControl control, Bot bot,
                                              HubSettingsModel& settings) {
    const std::string value = ModelDefault::valueToSave(picked, control);
    const std::string key = bot.id.rawValue();
    // Tested before the problem is cleared, so a dropped pick changes nothing.
    if (saving_.held().contains(key)) co_return;
    putProblem(key, std::nullopt);

    if (!bot.made) {
        const HubSetting* setting = modelSetting(bot, settings);
        if (!setting) co_return;
        // Copied because the pointer is borrowed from the very model that reset or pick is about
        // to change.
        const HubSetting copy = *setting;
        if (value.empty())
            settings.reset(copy);
        else
            settings.pick(value, copy);
        co_return;
    }
    if (!api) co_return;

    putSaving(key, true);
    auto attempt = std::make_pair(key, value);
    // The id belongs to the bot and value together. If "m2" fails, picking "m2" again reuses its
    // id, while "m3" gets a new one; after a success the bot's ids are dropped, so a later "m2" is
    // a new change.
    auto found = attempts_.find(attempt);
    if (found == attempts_.end()) found = attempts_.emplace(attempt, clientIds_()).first;
    platform::json::Ordered input = platform::json::Ordered::object();
    input["bot"] = key;
    input["model"] = value;
    input["clientId"] = found->second;

    platform::WeakPtr<ModelDefaultSaver> weak = weak_.weak();
    std::shared_ptr<HubAPI> hub = api;
    auto reply = co_await hub->actionAs<MadeBotAnswer>("bot.update", std::move(input));
    auto* self = weak.get();
    if (!self) co_return;
    if (reply) {
        // The hub's returned bot is stored, not the value sent, so saved shows what the hub now
        // holds.
        self->putMade(key, std::move(reply).value().bot);
        // Only this bot's attempts: another bot's key may begin with this one's.
        std::erase_if(self->attempts_, [&](const auto& entry) { return entry.first.first == key; });
    } else {
        self->putProblem(key, failureDescription(reply.error()));
    }
    // Cleared last, so whoever sees the save end finds its bot or problem already in place.
    self->putSaving(key, false);
}

}  // namespace velto::kit

