#include "VeltoKit/status/Status.h"

namespace velto::kit {

using platform::Date;
using platform::json::Obj;

ProjectInfo ProjectInfo::read(const Obj& o) {
    ProjectInfo p;
    p.id = o.required<std::string>("id");
    p.name = o.required<std::string>("name");
    p.category = o.required<std::string>("category");
    p.lastChanged = o.optional<Date>("lastChanged");
    p.description = o.optional<std::string>("description");
    p.hidden = o.lenient<bool>("hidden", false);
    return p;
}

Status::Hub Status::Hub::read(const Obj& o) {
    return Hub{o.lenient<std::string>("machine", ""), o.lenientTime("startedAt")};
}

Status::Health Status::Health::read(const Obj& o) {
    return Health{o.lenient<std::string>("state") == "problem", o.lenient<std::string>("headline", ""),
                  o.lenientList<Problem>("problems")};
}

Status::Totals Status::Totals::read(const Obj& o) {
    return Totals{o.lenient<std::int64_t>("passing", 0), o.lenient<std::int64_t>("checked", 0),
                  o.lenient<std::int64_t>("machinesUp", 0), o.lenient<std::int64_t>("machines", 0),
                  o.lenient<std::int64_t>("cleanup", 0)};
}

Status::AddOnsList Status::AddOnsList::read(const Obj& o) {
    return AddOnsList{o.lenient<std::string>("machine", ""), o.lenientTime("at"), o.lenient<bool>("stale", false)};
}

Status Status::read(const Obj& o) {
    Status s;
    s.generatedAt = o.lenientTime("generatedAt");
    s.hub = o.lenient<Hub>("hub");
    s.health = o.lenient<Health>("health");
    s.totals = o.lenient<Totals>("totals");
    s.machines = o.lenientList<Machine>("machines");
    s.checks = o.lenientList<Check>("checks");
    s.attention = o.lenientList<AttentionGroup>("attention");
    s.attentionAt = o.lenientTime("attentionAt");
    s.addOns = o.lenientList<AddOn>("addOns");
    s.addOnsList = o.lenient<AddOnsList>("addOnsList");
    s.changes = o.lenientList<Change>("changes");
    s.autoAllow = o.lenientList<AutoAllowEntry>("autoAllow");
    s.mapUpdated = o.lenient<std::string>("mapUpdated");
    s.projects = o.lenientList<ProjectInfo>("projects");
    return s;
}

}  // namespace velto::kit
