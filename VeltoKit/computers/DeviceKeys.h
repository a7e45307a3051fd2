#pragma once
// The devices that hold a key to the hub ("computer.list"): their names and kinds, how they joined,
// whether they may be removed, their times. The hub names who holds a key and never sends one.

#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/hub/HubAPI.h"

namespace velto::kit {

struct KeyedDevice {
    std::string name;  // also its identity
    std::string kind;
    std::string joinedBy = "setup";
    bool removable = false;
    std::optional<platform::Date> since;
    std::optional<platform::Date> lastContact;
    std::optional<platform::Date> lastUsed;
    bool thisDevice = false;
    std::optional<platform::Date> reachedAwayAt;

    const std::string& id() const { return name; }
    // Only these nine fields are taken; a missing or non-text name or kind fails.
    static KeyedDevice read(const platform::json::Obj& o);
    bool operator==(const KeyedDevice&) const = default;
};

// The reply: one unreadable device fails the whole.
struct KeyedDeviceList {
    std::vector<KeyedDevice> devices;

    static KeyedDeviceList read(const platform::json::Obj& o);
};

// "computer.list" with {}, no clientId, the usual time limit; the devices in the hub's order.
asio::awaitable<platform::Result<std::vector<KeyedDevice>, HubFailure>> keyedDevices(HubAPI& api);

}  // namespace velto::kit
