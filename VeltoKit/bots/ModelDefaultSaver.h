#pragma once
// A bot's default model, read, shown and saved: for a bot the user made it is the made bot's model, sent
// with "bot.update"; for any other bot the hub setting "chats.model" in the scope "bot:<id>", changed
// through the hub settings model. A failed save keeps the change's client id, so trying the same value
// again sends the same one.

#include <asio/awaitable.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/WeakPtr.h"
#include "VeltoKit/bots/MadeBot.h"
#include "VeltoKit/foundation/Bot.h"

namespace velto::kit {

class HubAPI;
class HubSettingsModel;
struct HubSetting;

// Main loop only. Made shared: saves hold it weakly, so one dropped mid-save takes no ending.
class ModelDefaultSaver {
public:
    using ClientIds = std::function<std::string()>;

    // `clientIds` makes a new change id (a random UUID when none is given).
    static std::shared_ptr<ModelDefaultSaver> create(std::shared_ptr<HubAPI> api, ClientIds clientIds = {});

    // None: made bots are neither read nor saved.
    std::shared_ptr<HubAPI> api;

    // By bot key (the raw value of its id); reads register with change tracking.
    const std::map<std::string, MadeBot>& made() const;
    const std::set<std::string>& saving() const;
    const std::map<std::string, std::string>& problems() const;

    // A made bot read again; a failure changes nothing.
    asio::awaitable<void> read(Bot bot);
    // The saved default: the made bot's model, or the value the settings model shows for the bot's setting.
    std::optional<std::string> saved(const Bot& bot, const HubSettingsModel& settings) const;
    // The words of the last failed save.
    std::optional<std::string> problem(const Bot& bot, const HubSettingsModel& settings) const;
    // Saves the pick; a second pick of a made bot while its save is on the way is dropped.
    asio::awaitable<void> make(std::string picked, BotControl control, Bot bot, HubSettingsModel& settings);

    static constexpr std::string_view settingKey = "chats.model";

private:
    explicit ModelDefaultSaver(std::shared_ptr<HubAPI> api, ClientIds clientIds);

    static const HubSetting* modelSetting(const Bot& bot, const HubSettingsModel& settings);
    void putMade(const std::string& key, MadeBot bot);
    void putSaving(const std::string& key, bool on);
    void putProblem(const std::string& key, std::optional<std::string> text);

    ClientIds clientIds_;
    // The client id of each attempted change, by bot key and value to store.
    std::map<std::pair<std::string, std::string>, std::string> attempts_;
    // The one check that the properties share.
    platform::SequenceChecker sequence_;
    platform::Property<std::map<std::string, MadeBot>> made_{sequence_};
    platform::Property<std::set<std::string>> saving_{sequence_};
    platform::Property<std::map<std::string, std::string>> problems_{sequence_};
    platform::WeakPtrFactory<ModelDefaultSaver> weak_{this};
};

}  // namespace velto::kit
