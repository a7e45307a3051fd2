/*
 * Checks how tasks are sorted into sections, week buckets, board columns and groups, and how they
 * are found by words or project. Days are plain text in the form year-month-day and are compared
 * as text, which puts well-formed days in the right order and gives oddly written ones a place
 * that may surprise. The tests build small tasks with one helper and compare the ids that end up
 * in each list, so both membership and order are checked.
 */
#include "VeltoKit/inbox/TaskLists.h"

#include <gtest/gtest.h>

namespace velto::kit {
namespace {

// The title is the id, and the shown state follows the state unless one is given, so a case spells
// out only what matters to it.
TaskItem item(std::string id, std::optional<std::string> due, std::string state = "todo", std::string owner = "you",
              std::string shown = "") {
    TaskItem t;
    t.id = std::move(id);
    t.title = t.id;
    t.due = std::move(due);
    t.state = TaskShown::fromRaw(state);
    t.shown = shown.empty() ? t.state : TaskShown::fromRaw(shown);
    t.owner = std::move(owner);
    return t;
}

std::vector<std::string> ids(const std::vector<TaskItem>& v) {
    std::vector<std::string> out;
    for (const auto& t : v) out.push_back(t.id);
    return out;
}

TEST(TaskLists, SectionsGoByStateThenDueText) {
    struct Case {
        TaskItem task;
        TaskSection section;
    };
    // Done and dropped win over the day, even when the task is due today. Otherwise an overdue
    // task belongs to today, and an empty day counts as no day. Row "b" shows as done but its
    // state is review, so the section goes by the state and not by what is shown.
    const Case cases[] = {
        {item("a", "2025-03-05", "done"), TaskSection::done},
        {item("b", "2025-03-05", "review", "you", "done"), TaskSection::today},
        {item("c", "2025-03-04"), TaskSection::today},
        {item("d", "2025-03-06"), TaskSection::upcoming},
        {item("e", std::nullopt), TaskSection::someday},
        {item("f", ""), TaskSection::someday},
        {item("g", "2025-03-05", "dropped"), TaskSection::dropped},
    };
    for (const Case& c : cases) EXPECT_EQ(section(c.task, "2025-03-05"), c.section) << c.task.id;
}

TEST(TaskLists, WeekBucketsOfADay) {
    // Today is Wednesday, 5 March 2025, so the last named day is Tuesday the 11th and "far" on the
    // 12th falls just beyond it. "2025-3-7" also lands further out, because as text its "3" sorts
    // after the "0" of "03". "9999-99-99" is treated as having no day.
    const std::vector<TaskItem> tasks{
        item("late", "2025-03-01"), item("sat", "2025-03-08"), item("far", "2025-03-12"),
        item("noZeros", "2025-3-7"), item("clock", "2025-03-07T10:00"), item("none", std::nullopt),
        item("nines", "9999-99-99"), item("done", "2025-03-05", "done")};
    const auto buckets = TaskLists::weekBuckets(tasks, "2025-03-05");
    std::vector<std::string> titles;
    for (const auto& b : buckets) titles.push_back(b.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Today", "Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Further out", "No day"}));
    // An overdue task goes into today's bucket.
    EXPECT_EQ(ids(buckets[0].tasks), std::vector<std::string>{"late"});
    EXPECT_EQ(ids(buckets[3].tasks), std::vector<std::string>{"sat"});
    EXPECT_EQ(ids(buckets[7].tasks), (std::vector<std::string>{"far", "noZeros"}));
    EXPECT_EQ(ids(buckets[8].tasks), (std::vector<std::string>{"nines", "none"}));  // equal days: by id
    std::size_t placed = 0;
    for (const auto& b : buckets) placed += b.tasks.size();
    // Eight tasks went in. A day with a time matches none of the named days exactly and still
    // sorts before the end of the week, so it is in no list, and callers can't count on finding
    // every open task here.
    EXPECT_EQ(placed, 6u);  // "…T10:00" falls in no bucket, the done one is left out

    // The given day can't be read as a date, yet the buckets are still made.
    const auto unread = TaskLists::weekBuckets({item("x", "2025-03-05")}, "soon");
    titles.clear();
    for (const auto& b : unread) titles.push_back(b.title);
    // The days after 1 January 1970, a Thursday.
    EXPECT_EQ(titles, (std::vector<std::string>{"Today", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed", "Further out", "No day"}));
    EXPECT_EQ(ids(unread[0].tasks), std::vector<std::string>{"x"});  // "2025-…" sorts before "soon"
}

TEST(TaskLists, BoardGroupsAndFinders) {
    const std::vector<TaskItem> tasks{item("mine", "2025-03-05"), item("working", "2025-03-05", "working", "codex"),
                                      item("review", "2026-01-01", "working", "claude", "review"),
                                      item("done", std::nullopt, "done", "codex"),
                                      item("dropped", std::nullopt, "dropped")};
    const auto board = TaskLists::boardColumns(tasks);
    // The task whose owner is you and which is still to do stands alone in the first column.
    EXPECT_EQ(ids(board[0].tasks), std::vector<std::string>{"mine"});
    // The column holds both what shows as working and what shows as review. "review" comes first
    // although it is due much later, so the due day isn't what orders these two.
    EXPECT_EQ(ids(board[1].tasks), (std::vector<std::string>{"review", "working"}));
    // The dropped task is in none of the three columns looked at here.
    EXPECT_EQ(ids(board[2].tasks), std::vector<std::string>{"done"});

    const std::vector<TaskItem> allDropped{item("x", std::nullopt, "dropped"), item("y", std::nullopt, "dropped")};
    // The columns are made even when nothing belongs in them, so there are four, all empty.
    // Grouping leaves empty groups out, and shows dropped tasks only when asked to.
    for (const auto& g : TaskLists::columns(allDropped)) EXPECT_TRUE(g.tasks.empty());
    EXPECT_EQ(TaskLists::columns(allDropped).size(), 4u);
    EXPECT_EQ(TaskLists::grouped(allDropped, true).size(), 1u);
    EXPECT_TRUE(TaskLists::grouped(allDropped, false).empty());

    TaskItem cafe = item("cafe", std::nullopt);
    cafe.title = "Meet at Café Luna";
    TaskItem partless = item("partless", std::nullopt);
    partless.project = "web";
    // The blanks around the words are trimmed, and neither case nor accents matter: "cafe" finds
    // "Café".
    EXPECT_EQ(ids(TaskLists::matching({cafe, partless}, " \tcafe ", "en_US")), std::vector<std::string>{"cafe"});
    // Words that are only blanks filter nothing, so both tasks come back.
    EXPECT_EQ(TaskLists::matching({cafe, partless}, " \t ", "en_US").size(), 2u);
    // Asking for a part rules out a task that has none, while asking for the project alone accepts
    // it.
    EXPECT_TRUE(TaskLists::inProject({partless}, "web", std::string("p")).empty());
    EXPECT_EQ(TaskLists::inProject({partless}, "web", std::nullopt).size(), 1u);
}

}  // namespace
}  // namespace velto::kit
