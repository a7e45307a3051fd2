#pragma once
// One report of a computer with its time and the apps that were open on it, as the status snapshot's
// machines and the look reply carry it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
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

    // Only for an online machine with a fresh reading.
    bool isCurrent(bool online, platform::Date now) const;
    // "Last reported 5 min ago", in the user's time style; "Last reported" without a time.
    std::string lastReportedLine(platform::Date now) const;
    // None when the report said nothing about apps.
    std::optional<bool> isOpen(std::string_view appId) const;
    // The facts' tiles with their own first address, else `address`; a reading that isn't current shows
    // durations as they stood when it was taken.
    std::vector<DeviceFactTile> factTiles(const std::optional<std::string>& address, bool current,
                                          platform::Date now) const;
};

}  // namespace velto::kit
