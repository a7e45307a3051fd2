/*
 * Checks how to-do lists, projects needing attention and checklists are put into a screen
 * snapshot. Each test prepares a reader or a checklist, passes it with a snapshot to the function
 * under test, and looks at what that function replaced, added or left alone. The to-do part sets
 * the counts anew, while the checklist part merges its own into those already there, so the order
 * in which a screen calls them matters.
 */
#include "VeltoKit/screens/ToDoScreenParts.h"

#include <gtest/gtest.h>

#include "Platform/dispatch/Clock.h"
#include "VeltoKit/projects/ProjectChecklist.h"
#include "VeltoKit/plans/PlanAttention.h"

namespace velto::kit {
namespace {

using namespace std::chrono_literals;

// The reader's state comes from the value it is given at the start; the loader is there because a
// reader needs one, and no test here refreshes.
struct ToDoRig {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date::fromUnix(1'715'000'000)};
    HubReaderContext context{loop, clock};

    std::shared_ptr<HubReader<std::vector<TaskItem>>> reader(std::optional<std::vector<TaskItem>> value) {
        return HubReader<std::vector<TaskItem>>::make(
            context, 30s, std::move(value),
            []() -> asio::awaitable<platform::Result<std::vector<TaskItem>, HubFailure>> {
                co_return std::vector<TaskItem>{};
            });
    }
};

TaskItem toDo(std::string id, std::string title, std::string owner = "you") {
    TaskItem t;
    t.id = std::move(id);
    t.title = std::move(title);
    t.owner = std::move(owner);
    return t;
}

// The total of 4 deliberately differs from the single item listed, so a test can tell the stated
// count from the number of groups.
PlanAttention attention() {
    PlanAttention a;
    ProjectAttention p;
    p.project = "web";
    AttentionItem item;
    item.item.id = "s1";
    item.item.title = "Check the login step";
    p.items = {item};
    a.projects = {p};
    a.count = 4;
    return a;
}

TEST(ToDoScreenParts, BeforeTheFirstReadOnlyCountsAndState) {
    ToDoRig rig;
    auto reader = rig.reader(std::nullopt);
    ScreenSnapshot snap;
    snap.counts["old"] = 9;
    ScreenParts::toDos(*reader, "2024-05-07", {}, attention(), std::nullopt, false, rig.clock.now(), snap);
    EXPECT_EQ(snap.state, ScreenState::loading);
    EXPECT_EQ(snap.counts, (std::map<std::string, std::int64_t>{
                               {"today", 0}, {"upcoming", 0}, {"someday", 0}, {"done", 0}, {"projects", 4},
                               {"projectGroups", 1}}));
    EXPECT_EQ(snap.visible, std::vector<std::string>{"Check the login step"});
    // The attention row gets an empty id, not its own \"s1\", which keeps the ids in step with the
    // visible rows.
    EXPECT_EQ(snap.ids, std::vector<std::string>{""});
}

TEST(ToDoScreenParts, ThirtyRowsOwnOnlyAndThePickedOne) {
    ToDoRig rig;
    std::vector<TaskItem> tasks;
    tasks.push_back(toDo("blank", "   "));
    // None of these tasks has a date, so they count under \"someday\": 40 here and the blank one
    // make 41. The blank one gets no row, so the 30 rows run from t0 to t29.
    for (int i = 0; i < 40; ++i) tasks.push_back(toDo("t" + std::to_string(i), "Task " + std::to_string(i)));
    TaskItem project = toDo("p", "In a project");
    project.project = "web";
    tasks.push_back(project);
    tasks.push_back(toDo("cap", "Capital", "You"));
    auto reader = rig.reader(tasks);

    ScreenSnapshot snap;
    // The picked task is looked up among all tasks, so it names the screen although it belongs to
    // a project and has no row in the list.
    ScreenParts::toDos(*reader, "2024-05-07", {}, std::nullopt, std::string("p"), true, rig.clock.now(), snap);
    EXPECT_EQ(snap.state, ScreenState::ready);
    EXPECT_EQ(snap.counts.at("someday"), 41);  // the blank one counts; the project's and "You"'s don't
    ASSERT_EQ(snap.visible.size(), 30u);
    EXPECT_EQ(snap.visible[0], "Task 0");
    EXPECT_EQ(snap.ids[29], "t29");
    EXPECT_EQ(snap.item, "p");
    EXPECT_EQ(snap.title, "Tasks \u00b7 In a project");

    ScreenSnapshot untouched;
    untouched.title = "Tasks";
    ScreenParts::toDos(*reader, "2024-05-07", {}, std::nullopt, std::string("nope"), false, rig.clock.now(), untouched);
    EXPECT_EQ(untouched.title, "Tasks");
    EXPECT_FALSE(untouched.item);
}

TEST(ToDoScreenParts, ChecklistCountsAndLines) {
    ScreenSnapshot snap;
    ScreenParts::checklist(std::nullopt, "files", snap);
    EXPECT_EQ(snap.counts, (std::map<std::string, std::int64_t>{{"tab_files", 1}}));

    ScreenSnapshot onList;
    onList.counts["todo"] = 7;
    onList.counts["keep"] = 1;
    // An empty checklist still writes its counts, so the old 7 becomes 0, whereas a missing one
    // adds just the tab's entry.
    ScreenParts::checklist(ProjectChecklist{}, "checklist", onList);
    EXPECT_EQ(onList.counts.at("todo"), 0);
    EXPECT_EQ(onList.counts.at("keep"), 1);
    EXPECT_EQ(onList.counts.at("tab_checklist"), 1);
    EXPECT_TRUE(onList.visible.empty());

    EXPECT_EQ(ScreenParts::glanceLines({"  a\nb ", "", "   ", "pay -$5 now"}),
              (std::vector<std::string>{"a b", "pay $\u2026 now"}));
}

}  // namespace
}  // namespace velto::kit
