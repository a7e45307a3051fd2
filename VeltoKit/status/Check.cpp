#include "VeltoKit/status/Check.h"

namespace velto::kit {

using platform::json::Obj;

Check Check::read(const Obj& o) {
    Check c;
    c.name = o.required<std::string>("name");
    c.kind = o.lenient<std::string>("kind", "");
    c.machine = o.lenient<std::string>("machine", "");
    c.port = o.lenient<std::int64_t>("port");
    c.state = o.lenient<HubState>("state", HubState::unknown);
    c.source = o.lenient<std::string>("source", "none");
    c.since = o.lenientTime("since");
    c.checkedAt = o.lenientTime("checkedAt");
    c.detail = o.lenient<std::string>("detail", "");
    c.link = o.lenient<std::string>("link");
    c.dependsOn = o.lenient<std::vector<std::string>>("dependsOn", {});
    c.path = o.lenient<std::string>("path");
    c.launchdLabel = o.lenient<std::string>("launchdLabel");
    c.checkCommand = o.lenient<std::string>("checkCommand");
    c.found = o.lenient<bool>("found", false);
    c.presence = o.lenient<Presence>("presence");
    c.stateLabel = o.lenient<std::string>("stateLabel");
    c.firstSeen = o.lenientTime("firstSeen");
    c.lastSeen = o.lenientTime("lastSeen");
    c.from = o.lenient<JobFrom>("from");
    c.maker = o.lenient<std::string>("maker");
    c.title = o.lenient<std::string>("title");
    c.appId = o.lenient<std::string>("appId");
    c.version = o.lenient<std::string>("version");
    c.commandLine = o.lenient<bool>("commandLine", false);
    c.installed = o.lenient<bool>("installed");
    return c;
}

}  // namespace velto::kit
