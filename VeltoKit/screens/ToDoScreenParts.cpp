#include "VeltoKit/screens/ToDoScreenParts.h"

#include "VeltoKit/inbox/ToDoList.h"
#include "VeltoKit/projects/ProjectChecklist.h"
#include "VeltoKit/plans/PlanAttention.h"
#include "VeltoKit/screens/ScreenReadState.h"
#include "VeltoKit/screens/ScreenText.h"

namespace velto::kit::ScreenParts {

std::vector<std::string> glanceLines(const std::vector<std::string>& lines) { return ScreenText::rows(lines); }

void checklist(const std::optional<ProjectChecklist>& list, std::string_view tab, ScreenSnapshot& into) {
    // Counts hold only numbers, so the tab is told by the key: "checklist" gives "tab_checklist" =
    // 1. It is set even when there is no list yet.
    into.counts["tab_" + std::string(tab)] = 1;
    if (!list) return;
    for (const auto& [name, value] : list->counts()) into.counts[name] = value;
    if (tab != "checklist") return;
    std::vector<std::string> titles;
    for (const auto* lines : {&list->working, &list->review, &list->todo})
        for (const auto& line : *lines) titles.push_back(line.item.title);
    // Done entries hold their title directly, without the line around it that the other three
    // have, hence a loop of their own.
    for (const auto& item : list->done) titles.push_back(item.title);
    into.visible = glanceLines(titles);
}

std::vector<std::string> toDos(const HubReader<std::vector<TaskItem>>& reader, std::string_view today,
                               const std::set<std::string>& holding, const std::optional<PlanAttention>& attention,
                               const std::optional<std::string>& picked, bool personalOnly, platform::Date now,
                               ScreenSnapshot& into) {
    // Judged on the whole list, before the personal filter: if others own all the tasks, the state
    // is still ready, with no task rows.
    ScreenReading reading = screenState(reader, [](const std::vector<TaskItem>& v) { return v.empty(); });
    into.state = reading.state;

    const std::optional<std::vector<TaskItem>>& all = reader.value();
    std::vector<TaskItem> shown;
    if (all) {
        for (const TaskItem& t : *all) {
            // A missing project or plan item counts the same as an empty one.
            const bool own = t.owner == TaskItem::you && t.project.value_or("").empty() && t.planItem.value_or("").empty();
            if (!personalOnly || own) shown.push_back(t);
        }
    }
    const ToDoList list = ToDoList::make(shown, today, holding, now);
    // Drops counts from earlier parts, so whatever adds its own must run after this.
    into.counts.clear();
    for (const auto& [name, value] : list.counts()) into.counts[name] = value;
    into.counts["projects"] = attention ? attention->count : 0;
    into.counts["projectGroups"] = attention ? static_cast<std::int64_t>(attention->projects.size()) : 0;

    if (picked && all) {
        // Looks through all tasks, not just the shown ones, so a picked task opens even when the
        // filter hides it. An id that isn't found leaves item and title as they were.
        for (const TaskItem& t : *all)
            if (t.id == *picked) {
                into.item = *picked;
                into.title = "Tasks \u00b7 " + t.title;
                break;
            }
    }

    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto* part : {&list.today, &list.upcoming, &list.someday, &list.done})
        for (const TaskItem& t : *part) rows.emplace_back(t.id, t.title);
    if (attention)
        for (const auto& project : attention->projects)
            for (const auto& item : project.items) rows.emplace_back("", item.item.title);
    // At most 30 rows are kept in this order, so done tasks and project items fall off first,
    // while the counts still cover them.
    into.list(rows);
    return reading.errors;
}

}  // namespace velto::kit::ScreenParts
