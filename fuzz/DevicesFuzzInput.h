#pragma once
// How a fuzz input drives the device readers and words, shared by the records fuzz target and the test
// that replays the inputs kept for it: the bytes are read as the hub's look at a computer and as the list
// of keyed devices, and taken as a computer's role and as a library item's name and description.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/foundation/Json.h"
#include "VeltoKit/devices/LibraryCategories.h"
#include "VeltoKit/devices/computers/ComputerLook.h"
#include "VeltoKit/devices/computers/DeviceKeys.h"
#include "VeltoKit/devices/computers/MachineLook.h"

namespace velto::fuzz {

// The first broken promise, or empty.
inline std::string runDevicesInput(const std::uint8_t* data, std::size_t size) {
    namespace json = platform::json;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    if (auto look = json::decode<kit::DeviceLook>(bytes)) {
        auto again = json::decode<kit::DeviceLook>(bytes);
        if (!again || !(*again == *look)) return "the same bytes read as another look";
        if (look->reading) {
            const auto& facts = look->reading->facts;
            if (facts.disk && facts.disk->usedBytes() < 0) return "a disk with negative used bytes";
            if (facts.kind() == kit::DeviceKind::laptop && facts.canSleep() != true) return "a laptop that can't sleep";
        }
    }

    if (auto keys = json::decode<kit::KeyedDeviceList>(bytes)) {
        auto again = json::decode<kit::KeyedDeviceList>(bytes);
        if (!again || again->devices != keys->devices) return "the same bytes read as other keyed devices";
    }

    kit::status::Machine machine;
    machine.id = "m";
    machine.role = bytes;
    const auto look = kit::look(machine, std::nullopt, std::nullopt);
    if (!kit::machineLookFromRaw(kit::rawValue(look))) return "a look without its raw value";
    if (kit::roleLine(machine, true).rfind("This Mac", 0) != 0) return "a role line of this Mac without its start";

    const std::size_t half = bytes.size() / 2;
    const std::string category =
        kit::LibraryCategories::category(std::string_view(bytes).substr(0, half), std::string_view(bytes).substr(half));
    const auto& order = kit::LibraryCategories::order();
    if (std::find(order.begin(), order.end(), category) == order.end()) return "a category outside the order";
    return {};
}

}  // namespace velto::fuzz
