#pragma once
// The plan items that wait for the user across projects, as "plan.attention" answers: groups by project
// in the hub's order, each item with why it needs the user and its part's name.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/plans/PlanItem.h"
#include "VeltoKit/plans/PlanKind.h"

namespace velto::kit {

struct AttentionItem {
    AttentionReason reason = AttentionReason::yours;  // the hub's, else the item's own, else yours
    std::optional<std::string> partName;
    PlanItem item;

    const std::string& id() const { return item.id; }
    // Fails only without a readable "item".
    static AttentionItem read(const platform::json::Obj& o);
    bool operator==(const AttentionItem&) const = default;
};

struct ProjectAttention {
    std::string project;
    std::string projectName;  // made from the project's id when the hub gives none
    std::vector<AttentionItem> items;

    const std::string& id() const { return project; }
    // Fails only without a text "project".
    static ProjectAttention read(const platform::json::Obj& o);
    bool operator==(const ProjectAttention&) const = default;
};

struct PlanAttention {
    std::vector<ProjectAttention> projects;
    std::int64_t count = 0;  // the hub's count, else the items read

    // Fails only when the reply isn't an object.
    static PlanAttention read(const platform::json::Obj& o);
    bool operator==(const PlanAttention&) const = default;
};

}  // namespace velto::kit
