#pragma once
// A project's plan page as a checklist: being worked on, waiting for the user's look, still to do and
// done, with the page's ideas, problems, failing checks and counts passed through. Held states (item id
// to state) stand in for the items' own while the lines are split.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VeltoKit/projects/PlanPage.h"

namespace velto::kit {

struct ProjectChecklist {
    std::vector<PlanLine> working;
    std::vector<PlanLine> review;
    std::vector<PlanLine> todo;
    std::vector<PlanItem> done;      // done items that are not held, in page order
    std::vector<PlanItem> ideas;
    std::vector<PlanLine> problems;
    std::vector<status::Check> checksDown;
    PlanCount count;

    ProjectChecklist() = default;
    ProjectChecklist(const PlanPage& page, const std::map<std::string, PlanState>& holding);

    // "2 working now, 1 to look at"; none when nothing works or waits.
    std::optional<std::string> activity() const;
    // working, review, todo, done, ideas, problems (with the failing checks), steps, stepsDone.
    std::map<std::string, int64_t> counts() const;
    bool operator==(const ProjectChecklist&) const = default;
};

// The shared wording of a checklist's activity.
std::optional<std::string> checklistActivity(std::size_t working, std::size_t review);

}  // namespace velto::kit
