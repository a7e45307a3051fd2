#include "VeltoKit/devices/DeviceReading.h"

namespace velto::kit {

using platform::json::Obj;

RunningApp RunningApp::read(const Obj& o) {
    return RunningApp{o.required<std::string>("id"), o.required<std::string>("name")};
}

DeviceReading DeviceReading::read(const Obj& o) {
    DeviceReading r;
    r.at = o.lenientTime("at");
    r.facts = o.required<DeviceFacts>("facts");
    if (auto list = o.find("running"); list && list->isArray()) r.running = o.lenientList<RunningApp>("running");
    return r;
}

}  // namespace velto::kit
