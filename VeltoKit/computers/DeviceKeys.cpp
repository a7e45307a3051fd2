/*
 * Asks the hub which devices hold a key and reads the reply. keyedDevices() sends the request and
 * has the answer read as a KeyedDeviceList, whose entries are KeyedDevice objects; a failure is
 * handed to the caller unchanged.
 */
#include "VeltoKit/computers/DeviceKeys.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

KeyedDevice KeyedDevice::read(const platform::json::Obj& o) {
    KeyedDevice d;
    d.name = o.required<std::string>("name");
    d.kind = o.required<std::string>("kind");
    // The fallbacks here repeat the member defaults in the header, so change both together.
    d.joinedBy = o.lenient<std::string>("joinedBy", "setup");
    d.removable = o.lenient<bool>("removable", false);
    d.since = o.lenientTime("since");
    d.lastContact = o.lenientTime("lastContact");
    d.lastUsed = o.lenientTime("lastUsed");
    d.thisDevice = o.lenient<bool>("thisDevice", false);
    d.reachedAwayAt = o.lenientTime("reachedAwayAt");
    return d;
}

KeyedDeviceList KeyedDeviceList::read(const platform::json::Obj& o) {
    return KeyedDeviceList{o.required<std::vector<KeyedDevice>>("devices")};
}

asio::awaitable<platform::Result<std::vector<KeyedDevice>, HubFailure>> keyedDevices(HubAPI& api) {
    auto reply = co_await api.actionAs<KeyedDeviceList>("computer.list", platform::json::Ordered::object());
    if (!reply) co_return reply.error();
    co_return std::move(reply).value().devices;
}

}  // namespace velto::kit
