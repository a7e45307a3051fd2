/*
 * Turns calls for reading and changing settings into named hub actions, each with a JSON input,
 * and hands back the typed answer or the failure. No state is kept here: the order of changes,
 * repeats and ids are the caller's concern. The functions are coroutines that take their strings
 * by value, so the text lives in their own frames, but the HubAPI is a plain reference and must
 * outlive the call.
 */
#include "VeltoKit/discovery/HubSettingsActions.h"

#include <optional>

#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {
namespace {

// The input of "settings.set" and "settings.reset"; a reset leaves "value" out.
platform::json::Ordered settingInput(std::string scope, std::string key, std::optional<std::string> value,
                                     std::int64_t basedOn, std::string clientId) {
    platform::json::Ordered input;
    input["scope"] = std::move(scope);
    input["key"] = std::move(key);
    platform::json::putOptional(input, "value", value);
    // The `seq` of the setting that the change starts from, as HubSettingsModel passes it.
    input["basedOn"] = basedOn;
    input["clientId"] = std::move(clientId);
    return input;
}

}  // namespace

HubSettingsCall<HubSettings> hubSettings(HubAPI& api) {
    co_return co_await api.actionAs<HubSettings>("settings.read", nlohmann::json::object());
}

HubSettingsCall<HubSettingHistory> hubSettingHistory(HubAPI& api) {
    co_return co_await api.actionAs<HubSettingHistory>("settings.history", nlohmann::json::object());
}

HubSettingsCall<HubSettings> setHubSetting(HubAPI& api, std::string scope, std::string key, std::string value,
                                           std::int64_t basedOn, std::string clientId) {
    co_return co_await api.actionAs<HubSettings>(
        "settings.set", settingInput(std::move(scope), std::move(key), std::move(value), basedOn, std::move(clientId)));
}

HubSettingsCall<HubSettings> resetHubSetting(HubAPI& api, std::string scope, std::string key, std::int64_t basedOn,
                                             std::string clientId) {
    co_return co_await api.actionAs<HubSettings>(
        "settings.reset", settingInput(std::move(scope), std::move(key), std::nullopt, basedOn, std::move(clientId)));
}

// The change's id alone says what to undo, so no scope, key or basedOn goes along.
HubSettingsCall<HubSettings> undoHubSetting(HubAPI& api, std::string changeId, std::string clientId) {
    platform::json::Ordered input;
    input["changeId"] = std::move(changeId);
    input["clientId"] = std::move(clientId);
    co_return co_await api.actionAs<HubSettings>("settings.undo", std::move(input));
}

}  // namespace velto::kit
