#pragma once
// The model behind a screen of the hub's settings: the settings and their history read on a schedule,
// and the user's picks, resets and undos sent as the hub's actions. A pick shows at once and waits
// behind earlier changes of the same setting; a change whose fate is unknown keeps its client identity,
// so making it again sends the same one.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/WeakPtr.h"
#include "VeltoKit/foundation/HubSettings.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubReader.h"

namespace velto::kit {

// Main loop only. Made shared: queued changes hold it weakly, an undo holds it until the undo ends.
class HubSettingsModel : public std::enable_shared_from_this<HubSettingsModel> {
public:
    enum class Field { picking, problems, undoProblem };

    static constexpr platform::Duration listEvery{30};
    static constexpr platform::Duration historyEvery{60};

    // Readers that are given are used as they are; missing ones read through `client`, failing as not
    // joined without one. Reads nothing and starts nothing.
    static std::shared_ptr<HubSettingsModel> make(HubReaderContext context, std::shared_ptr<HubAPI> client,
                                                  std::shared_ptr<HubReader<HubSettings>> list = nullptr,
                                                  std::shared_ptr<HubReader<HubSettingHistory>> history = nullptr);

    const std::shared_ptr<HubReader<HubSettings>> list;
    const std::shared_ptr<HubReader<HubSettingHistory>> history;

    // By setting identity: values picked and not yet confirmed, and the problem shown beside a setting.
    const std::map<std::string, std::string>& picking() const { return picking_; }
    const std::map<std::string, std::string>& problems() const { return problems_; }
    const std::optional<std::string>& undoProblem() const { return undoProblem_; }
    // For other kit code: one setting's problem (none removes it), or the whole map (told only when it differs).
    void setProblem(const std::string& settingID, std::optional<std::string> text);
    void setProblems(std::map<std::string, std::string> problems);

    // Told which property changed.
    void observe(std::function<void(Field)> observer) { fields_.observe(std::move(observer)); }

    // The value to show: the picked one while it waits, else the setting's.
    std::string value(const HubSetting& setting) const;
    // The copy in the list's value, when there is one.
    HubSetting current(const HubSetting& setting) const;

    // Ignored for a setting that can't change or a value already shown.
    void pick(std::string value, const HubSetting& setting);
    void reset(const HubSetting& setting);
    // Runs at once, beside any change.
    void undo(const HubSettingChange& change);

private:
    struct Link;

    HubSettingsModel(HubReaderContext context, std::shared_ptr<HubAPI> client,
                     std::shared_ptr<HubReader<HubSettings>> list, std::shared_ptr<HubReader<HubSettingHistory>> history);

    void queueChange(const HubSetting& setting, std::optional<std::string> value);
    static asio::awaitable<void> runQueued(platform::WeakPtr<HubSettingsModel> weak, std::shared_ptr<Link> before,
                                           std::shared_ptr<Link> link, HubSetting setting,
                                           std::optional<std::string> value, std::int64_t ticket);
    asio::awaitable<void> sendChange(HubSetting setting, std::optional<std::string> value, std::int64_t ticket);
    asio::awaitable<void> runUndo(HubSettingChange change);
    std::string clientIdFor(const std::string& changeKey);
    // Changes of single entries always tell.
    void putEntry(std::map<std::string, std::string>& map, const std::string& id, std::optional<std::string> value,
                  Field field);
    void putPicking(const std::string& id, std::optional<std::string> value);

    platform::MainLoop& loop_;
    std::shared_ptr<HubAPI> client_;
    std::map<std::string, std::string> picking_;
    std::map<std::string, std::string> problems_;
    std::optional<std::string> undoProblem_;
    std::map<std::string, std::string> changeIDs_;
    std::map<std::string, std::int64_t> tickets_;
    std::map<std::string, std::shared_ptr<Link>> queue_;
    platform::FieldNotices<Field> fields_;
    platform::WeakPtrFactory<HubSettingsModel> weak_{this};
};

}  // namespace velto::kit
