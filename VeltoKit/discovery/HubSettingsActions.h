#pragma once
// Reading and changing the hub's settings: five named actions, as free functions over any HubAPI.
// Each changing action answers with the whole settings as they stand after the change.

#include <asio/awaitable.hpp>

#include <cstdint>
#include <string>

#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/foundation/HubSettings.h"

namespace velto::kit {

class HubAPI;

template <class T>
using HubSettingsCall = asio::awaitable<platform::Result<T, HubFailure>>;

// "settings.read" with an empty object.
HubSettingsCall<HubSettings> hubSettings(HubAPI& api);
// "settings.history" with an empty object.
HubSettingsCall<HubSettingHistory> hubSettingHistory(HubAPI& api);
// "settings.set" with scope, key, value, basedOn and clientId.
HubSettingsCall<HubSettings> setHubSetting(HubAPI& api, std::string scope, std::string key, std::string value,
                                           std::int64_t basedOn, std::string clientId);
// "settings.reset": the same without a value.
HubSettingsCall<HubSettings> resetHubSetting(HubAPI& api, std::string scope, std::string key, std::int64_t basedOn,
                                             std::string clientId);
// "settings.undo" with the change's id and clientId.
HubSettingsCall<HubSettings> undoHubSetting(HubAPI& api, std::string changeId, std::string clientId);

}  // namespace velto::kit
