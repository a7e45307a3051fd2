#pragma once
// The model of the tool permission screen: the tool list read from the hub, picks shown at once and saved
// in the background, and the words of each pick's last failed save. A change whose fate is unknown keeps
// its client id, so making it again sends the same one.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/WeakPtr.h"
#include "VeltoKit/bots/BotTools.h"
#include "VeltoKit/hub/HubReader.h"

namespace velto::kit {

// Main loop only. Made shared: saves hold it weakly, so one dropped mid-save takes no ending.
class BotToolsModel {
public:
    using ClientIds = std::function<std::string()>;
    static constexpr platform::Duration every{60};

    // A reader given in `list` is used as it is; otherwise one reads every 60 s through `client`, failing
    // as not joined without one. `clientIds` makes a new change id (a random UUID when none is given).
    static std::shared_ptr<BotToolsModel> create(HubReaderContext context, std::shared_ptr<HubAPI> client,
                                                 std::shared_ptr<HubReader<BotTools>> list = nullptr,
                                                 ClientIds clientIds = {});

    const std::shared_ptr<HubReader<BotTools>> list;

    // By pick key; reads register with change tracking.
    const std::map<std::string, BotToolLevel>& picking() const;
    const std::map<std::string, std::string>& problems() const;

    // The pick shown for every bot, else the tool's level.
    BotToolLevel level(const BotTool& tool) const;
    // The pick shown for the bot, else the tool's level for it.
    BotToolLevel level(const BotTool& tool, std::string_view bot) const;
    // Shows the level at once and saves it; nothing for the level shown or one the tool doesn't offer.
    void pick(BotToolLevel level, const BotTool& tool, std::optional<std::string> bot = std::nullopt);

    // The action, or the action, "|" and the bot's name in lower case.
    static std::string key(const BotTool& tool, std::optional<std::string_view> bot = std::nullopt);

private:
    BotToolsModel(HubReaderContext context, std::shared_ptr<HubAPI> client, std::shared_ptr<HubReader<BotTools>> list,
                  ClientIds clientIds);

    static asio::awaitable<void> save(platform::WeakPtr<BotToolsModel> weak, BotTool tool, BotToolLevel level,
                                      std::optional<std::string> bot);
    void putPicking(const std::string& key, std::optional<BotToolLevel> level);
    void putProblem(const std::string& key, std::optional<std::string> text);

    platform::MainLoop& loop_;
    std::shared_ptr<HubAPI> client_;
    ClientIds clientIds_;
    std::map<std::string, std::string> changeIDs_;  // by pick key, a space and the level
    // The one check that the properties share.
    platform::SequenceChecker sequence_;
    platform::Property<std::map<std::string, BotToolLevel>> picking_{sequence_};
    platform::Property<std::map<std::string, std::string>> problems_{sequence_};
    platform::WeakPtrFactory<BotToolsModel> weak_{this};
};

}  // namespace velto::kit
