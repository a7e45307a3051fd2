#pragma once
// Snapshot parts of a project's checklist and of the to-do screen.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/hub/HubReader.h"
#include "VeltoKit/inbox/TaskItem.h"
#include "VeltoKit/screens/ScreenSnapshot.h"

namespace velto::kit {
struct ProjectChecklist;
struct PlanAttention;
}  // namespace velto::kit

namespace velto::kit::ScreenParts {

// One-line previews: cleaned to 80 characters, empty ones dropped.
std::vector<std::string> glanceLines(const std::vector<std::string>& lines);

// Sets "tab_<tab>" to 1; with a checklist its counts, and on the "checklist" tab its open and done titles.
void checklist(const std::optional<ProjectChecklist>& list, std::string_view tab, ScreenSnapshot& into);

// The to-do screen: state, the four list counts and the attention's, the picked to-do, and up to 30 rows
// (the lists, then the projects' items with empty ids). Gives the reader's problem lines. Main loop only.
std::vector<std::string> toDos(const HubReader<std::vector<TaskItem>>& reader, std::string_view today,
                               const std::set<std::string>& holding, const std::optional<PlanAttention>& attention,
                               const std::optional<std::string>& picked, bool personalOnly, platform::Date now,
                               ScreenSnapshot& into);

}  // namespace velto::kit::ScreenParts
