#pragma once
// What a device keeps once it has joined a hub, and the outcome of a claim.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/net/Url.h"
#include "VeltoKit/hub/HubMemory.h"

namespace velto::kit {

struct JoinedHub {
    std::vector<std::string> addresses;
    // The hub key this device received.
    std::string key;
    // The name under which the hub knows this device.
    std::string name;
    std::optional<std::string> hubID;
    std::optional<std::string> hubName;

    // The addresses that read, not away first, then https away, then other away; each group in order.
    // Texts that don't read as an absolute address are left out: nothing can be sent to them.
    std::vector<platform::Url> urls() const;
    // The one address to show: https away, else the first not away, else the first.
    std::optional<platform::Url> shownAddress() const;
    // What the route keeper remembers for this hub's key, learnt at `now`.
    HubMemory memory(platform::Date now) const;

    // "addresses", "key" and "name" are needed; "hubID" and "hubName" are written only when present.
    static JoinedHub read(const platform::json::Obj& o);
    nlohmann::ordered_json write() const;

    bool operator==(const JoinedHub&) const = default;
};

struct ClaimedHub {
    JoinedHub hub;
    // A chat the hub opened for the new device.
    std::optional<std::string> chatID;
    bool operator==(const ClaimedHub&) const = default;
};

}  // namespace velto::kit
