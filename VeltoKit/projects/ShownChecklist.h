#pragma once
// What a project screen shows of its plan: one chip per part with its counts, and the plan page's
// checklist with the user's held items (local versions of plan items) put in place.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/projects/PlanPage.h"

namespace velto::kit {

struct PartChip {
    static constexpr std::string_view wholeProject = "*whole";

    std::string id;  // a part's id, or wholeProject
    std::string name;
    PlanCount count;

    // One chip per part in order, then "Whole project" for the items of no part when they hold steps.
    static std::vector<PartChip> all(const ProjectPlan& plan);
    bool operator==(const PartChip&) const = default;
};

struct ShownLine {
    PlanItem item;
    std::vector<ChatOnStep> atWork;

    const std::string& id() const { return item.id; }
    bool operator==(const ShownLine&) const = default;
};

struct ShownChecklist {
    std::vector<ShownLine> working;
    std::vector<ShownLine> review;
    std::vector<ShownLine> todo;
    std::vector<PlanItem> done;
    std::vector<PlanItem> ideas;
    std::vector<ShownLine> problems;

    ShownChecklist() = default;
    ShownChecklist(const PlanPage& page, const ProjectPlan& plan, const PlanScope& scope,
                   const std::vector<PlanItem>& held);

    const std::vector<status::Check>& checksDown() const { return checksDown_; }
    const PlanCount& count() const { return count_; }
    std::optional<std::string> activity() const;
    bool contains(std::string_view itemId) const;
    bool operator==(const ShownChecklist&) const = default;

private:
    std::vector<status::Check> checksDown_;
    PlanCount count_;
};

}  // namespace velto::kit
