/*
 * Sends a fixed action name through `actionAs`, which turns an unreadable reply into a HubFailure
 * too. `api` is held by reference, so it must outlive the call.
 */
#include "VeltoKit/hub/HubCalls.h"

#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

asio::awaitable<platform::Result<HubModules, HubFailure>> hubModules(HubAPI& api) {
    co_return co_await api.actionAs<HubModules>("modules.read", nlohmann::json::object());
}

asio::awaitable<platform::Result<AboutThisVelto, HubFailure>> aboutThisVelto(HubAPI& api) {
    co_return co_await api.actionAs<AboutThisVelto>("about.read", nlohmann::json::object());
}

}  // namespace velto::kit
