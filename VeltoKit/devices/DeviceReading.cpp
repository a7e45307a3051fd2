/*
 * Reads one report of a machine and answers questions about it. The facts are required while the
 * time may be absent, and without a time the reading is never current.
 */
#include "VeltoKit/devices/DeviceReading.h"

#include "Platform/foundation/Json.h"
#include "VeltoKit/foundation/TimeShown.h"

namespace velto::kit {

using platform::json::Obj;

RunningApp RunningApp::read(const Obj& o) {
    return RunningApp{o.required<std::string>("id"), o.required<std::string>("name")};
}

DeviceReading DeviceReading::read(const Obj& o) {
    DeviceReading r;
    r.at = o.lenientTime("at");
    r.facts = o.required<DeviceFacts>("facts");
    // The array check keeps a missing or mistyped list at none, so isOpen() can tell "unknown"
    // from the plain no that an empty list gives.
    if (auto list = o.find("running"); list && list->isArray()) r.running = o.lenientList<RunningApp>("running");
    return r;
}

bool DeviceReading::isCurrent(bool online, platform::Date now) const {
    return online && at && isFresh(*at, now);
}

std::string DeviceReading::lastReportedLine(platform::Date now) const {
    if (!at) return "Last reported";
    return "Last reported " + TimeShown::words(*at, now);
}

std::optional<bool> DeviceReading::isOpen(std::string_view appId) const {
    if (!running) return std::nullopt;
    for (const auto& app : *running)
        if (app.id == appId) return true;
    return false;
}

}  // namespace velto::kit
