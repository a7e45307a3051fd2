/*
 * Reads the nested attention reply from the outside in: projects, then their items, then each
 * item's reason, with fallbacks for what the hub leaves out.
 */
#include "VeltoKit/plans/PlanAttention.h"

#include "Platform/foundation/Json.h"
#include "VeltoKit/foundation/ProjectName.h"

namespace velto::kit {

using platform::json::Obj;

AttentionItem AttentionItem::read(const Obj& o) {
    AttentionItem a;
    a.item = o.required<PlanItem>("item");
    // The item has to be read before this line, since its own `attention()` is the second choice.
    a.reason = o.lenient<AttentionReason>("reason").value_or(a.item.attention().value_or(AttentionReason::yours));
    a.partName = o.lenient<std::string>("partName");
    return a;
}

ProjectAttention ProjectAttention::read(const Obj& o) {
    ProjectAttention p;
    p.project = o.required<std::string>("project");
    auto name = o.lenient<std::string>("projectName");
    // `kit::` is needed because the member `projectName` hides the function of that name here.
    p.projectName = name ? std::move(*name) : kit::projectName(p.project);
    p.items = o.lenientList<AttentionItem>("items");
    return p;
}

PlanAttention PlanAttention::read(const Obj& o) {
    PlanAttention a;
    a.projects = o.lenientList<ProjectAttention>("projects");
    if (auto count = o.lenient<std::int64_t>("count")) {
        a.count = *count;
    } else {
        // Without a hub count, projects with 2 and 3 readable items give 5.
        for (const auto& p : a.projects) a.count += static_cast<std::int64_t>(p.items.size());
    }
    return a;
}

}  // namespace velto::kit
