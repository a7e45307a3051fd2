#pragma once
// The hub's look at one computer ("computer.look"): how it went, the hub's words, the machine it
// concerns and, when there is one, the computer's reading.

#include <optional>
#include <string>

#include <asio/awaitable.hpp>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/devices/DeviceReading.h"
#include "VeltoKit/foundation/SwitchState.h"
#include "VeltoKit/hub/HubAPI.h"

namespace velto::kit {

struct DeviceLook {
    SwitchState state = SwitchState::unknown;
    std::string detail;
    std::string machine;
    std::optional<DeviceReading> reading;

    // Every field falls back on its own; only a reply that isn't an object fails.
    static DeviceLook read(const platform::json::Obj& o);
    bool operator==(const DeviceLook&) const = default;
};

// "computer.look" with {"machine": machine}, no clientId, the usual time limit. Failures pass unchanged.
asio::awaitable<platform::Result<DeviceLook, HubFailure>> lookAtComputer(HubAPI& api, std::string machine);

}  // namespace velto::kit
