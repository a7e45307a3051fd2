/*
 * Reads the hub's list of controllable computers and recent actions, and tells whether an action
 * is still open. Reading runs from the view down to machines and their jobs, where each record
 * requires just its id or label and fills in the rest.
 */
#include "VeltoKit/devices/ControlView.h"

#include <algorithm>

#include "Platform/foundation/Json.h"

namespace velto::kit {

using platform::json::Obj;

ControlJob ControlJob::read(const Obj& o) {
    ControlJob j;
    j.label = o.required<std::string>("label");
    j.state = o.lenient<std::string>("state", "running");
    // A job that doesn't say counts as needed, so by the field's rule it isn't offered for
    // switching off.
    j.keep = o.lenient<bool>("keep", true);
    j.drops = o.lenient<bool>("drops", false);
    j.warn = o.lenient<std::string>("warn");
    return j;
}

ControlMachine ControlMachine::read(const Obj& o) {
    ControlMachine m;
    m.id = o.required<std::string>("id");
    m.online = o.lenient<bool>("online", false);
    m.busy = o.lenient<std::int64_t>("busy", 0);
    m.apps = o.lenient<bool>("apps", false);
    m.system = o.lenientList<PowerAction>("system");
    m.systemUnknown = o.lenientList<PowerAction>("systemUnknown");
    m.jobs = o.lenientList<ControlJob>("jobs");
    return m;
}

const ControlView& ControlView::none() {
    static const ControlView empty;
    return empty;
}

bool ControlView::hasOpenAction() const {
    auto open = [](const ControlAction& a) { return a.isOpen(); };
    // Both lists must be searched, because app openings are kept apart from job and power actions.
    return std::any_of(recent.begin(), recent.end(), open) || std::any_of(opens.begin(), opens.end(), open);
}

ControlView ControlView::read(const Obj& o) {
    // Filled by position. recent and opens have the same type, so swapping them would still
    // compile.
    return ControlView{o.lenientList<ControlMachine>("machines"), o.lenientList<ControlAction>("recent"),
                       o.lenientList<ControlAction>("opens")};
}

}  // namespace velto::kit
