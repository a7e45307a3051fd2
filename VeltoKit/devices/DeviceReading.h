#pragma once
// One report of a computer with its time and the apps that were open on it, as the status snapshot's
// machines and the look reply carry it.

#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/Date.h"
#include "Platform/foundation/Json.h"
#include "VeltoKit/devices/DeviceFacts.h"

namespace velto::kit {

struct RunningApp {
    std::string id;
    std::string name;

    static RunningApp read(const platform::json::Obj& o);
    bool operator==(const RunningApp&) const = default;
};

struct DeviceReading {
    std::optional<platform::Date> at;
    DeviceFacts facts;
    // None when the report says nothing about apps; an empty list when it says none are open.
    std::optional<std::vector<RunningApp>> running;

    // Fails without a `facts` object.
    static DeviceReading read(const platform::json::Obj& o);
    bool operator==(const DeviceReading&) const = default;
};

}  // namespace velto::kit
