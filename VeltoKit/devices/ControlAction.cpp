/*
 * Reads a control action from the hub's JSON and sums up its state as a status and a few words. An
 * unfamiliar state word becomes unknown while decoding, so a newer hub's word still yields an
 * action, and outcome shows it as "Not sure".
 */
#include "VeltoKit/devices/ControlAction.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

using platform::json::Obj;

ControlOutcome ControlAction::outcome() const {
    switch (state) {
    case ControlState::waiting: return {StatusWord::working, "Asking"};
    case ControlState::running: return {StatusWord::working, "Working"};
    case ControlState::done: return {StatusWord::online, "Done"};
    // With detail "disk busy" the words are "Failed: disk busy"; without detail there is no
    // dangling colon.
    case ControlState::failed: return {StatusWord::failed, detail.empty() ? "Failed" : "Failed: " + detail};
    case ControlState::missed: return {StatusWord::unknown, "Didn't reach"};
    case ControlState::unknown: return {StatusWord::unknown, "Not sure"};
    }
    // Reached only by a value outside the enum, since each named state returns above.
    return {StatusWord::unknown, "Not sure"};
}

ControlAction ControlAction::read(const Obj& o) {
    ControlAction a;
    // Without an id the whole action fails to read.
    a.id = o.required<std::string>("id");
    a.at = o.lenientTime("at");
    a.machine = o.lenient<std::string>("machine", "");
    a.action = o.lenient<std::string>("action", "");
    a.target = o.lenient<std::string>("target", "");
    a.state = o.lenient<ControlState>("state", ControlState::unknown);
    a.detail = o.lenient<std::string>("detail", "");
    a.finishedAt = o.lenientTime("finishedAt");
    return a;
}

}  // namespace velto::kit

namespace velto::platform::json {

kit::ControlState Decode<kit::ControlState>::read(const Val& v) {
    return kit::controlStateFromRaw(v.stringView()).value_or(kit::ControlState::unknown);
}

}  // namespace velto::platform::json
