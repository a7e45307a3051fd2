/*
 * Reads a project's plan and its finished steps from JSON and answers small questions about them.
 * A plan's own fields are all read leniently, while a part needs its id and name, and a finished
 * step its id and title. Lookups in a plan walk from the front, so with a repeated id the first
 * entry counts.
 */
#include "VeltoKit/plans/ProjectPlan.h"

#include <algorithm>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

ProjectPart ProjectPart::read(const Obj& o) {
    return ProjectPart{o.required<std::string>("id"), o.required<std::string>("name")};
}

Ordered ProjectPart::toJson() const {
    Ordered out = Ordered::object();
    out["id"] = id;
    out["name"] = name;
    return out;
}

std::optional<std::string> ProjectPlan::earlierText() const {
    if (archivedCount < 1) return std::nullopt;
    return std::to_string(archivedCount) + " finished earlier";
}

void ProjectPlan::put(PlanItem item) {
    // The search has to end before the item is moved, since the comparison reads its id.
    auto it = std::find_if(items.begin(), items.end(), [&](const PlanItem& i) { return i.id == item.id; });
    if (it == items.end())
        items.push_back(std::move(item));
    else
        *it = std::move(item);
}

std::optional<std::string> ProjectPlan::name(std::string_view partId) const {
    for (const auto& p : parts)
        if (p.id == partId) return p.name;
    return std::nullopt;
}

ProjectPlan ProjectPlan::read(const Obj& o) {
    return ProjectPlan{o.lenient<std::string>("project", ""), o.lenientList<ProjectPart>("parts"),
                       o.lenientList<PlanItem>("items"), o.lenient<std::int64_t>("archivedCount", 0)};
}

std::string DoneStep::place() const { return partName ? projectName + " \u00B7 " + *partName : projectName; }

DoneStep DoneStep::read(const Obj& o) {
    DoneStep s;
    s.id = o.required<std::string>("id");
    s.project = o.lenient<std::string>("project", "");
    // The project must be read before this, as its text stands in for a missing name. With project
    // "atlas", part "p2" and no names, place() gives "atlas · p2".
    s.projectName = o.lenient<std::string>("projectName", s.project);
    s.part = o.lenient<std::string>("part");
    s.partName = o.lenient<std::string>("partName");
    if (!s.partName) s.partName = s.part;
    s.title = o.required<std::string>("title");
    s.doneAt = o.lenientTime("doneAt");
    s.updatedBy = o.lenient<std::string>("updatedBy", "");
    return s;
}

}  // namespace velto::kit
