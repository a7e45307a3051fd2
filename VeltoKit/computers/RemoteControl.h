#pragma once
// The hub calls that read what the hub can control on the user's computers and act on them: switch a
// background job, send a power command, open an app. Failures of the hub client pass through unchanged.

#include <string>

#include <asio/awaitable.hpp>

#include "Platform/foundation/Result.h"
#include "VeltoKit/devices/ControlAction.h"
#include "VeltoKit/devices/ControlView.h"
#include "VeltoKit/devices/JobAction.h"
#include "VeltoKit/devices/PowerAction.h"
#include "VeltoKit/connection/HubFailure.h"

namespace velto::kit {

class HubAPI;

// GET "api/v1/control", never a conditional read; a hub that answers 404 has no remote control and
// gives ControlView::none().
asio::awaitable<platform::Result<ControlView, HubFailure>> control(HubAPI& api);

// "machine.job" with {machine, action, target: the job's label}; no clientId.
asio::awaitable<platform::Result<ControlAction, HubFailure>> switchJob(HubAPI& api, JobAction action,
                                                                      std::string label, std::string machine);
// "machine.power" with {machine, action}; no clientId.
asio::awaitable<platform::Result<ControlAction, HubFailure>> power(HubAPI& api, PowerAction action,
                                                                  std::string machine);
// "machine.app" with {machine, app, clientId}.
asio::awaitable<platform::Result<ControlAction, HubFailure>> openApp(HubAPI& api, std::string app,
                                                                    std::string machine, std::string clientId);

}  // namespace velto::kit
