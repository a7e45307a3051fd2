#include "VeltoKit/inbox/ToDoSmartList.h"

#include <limits>

#include <gtest/gtest.h>

#include "VeltoKit/inbox/ToDoList.h"

namespace velto::kit {
namespace {

TEST(ToDoSmartLists, EachListsWordsSectionsAndNewToDos) {
    using S = TaskSection;
    struct Case {
        ToDoSmartList list;
        std::string_view raw, title;
        std::vector<TaskSection> sections;
        bool takesNew, showsProjects;
        std::optional<std::string> dueForNew;
    };
    const std::vector<Case> cases{
        {ToDoSmartList::today, "today", "Today", {S::today}, true, false, "2025-03-05"},
        {ToDoSmartList::scheduled, "scheduled", "Scheduled", {S::today, S::upcoming}, true, false, "2025-03-05"},
        {ToDoSmartList::all, "all", "All", {S::today, S::upcoming, S::someday}, true, true, std::nullopt},
        {ToDoSmartList::done, "done", "Done", {S::done}, false, false, std::nullopt},
    };
    // Collects the lists in table order, so allCases() is checked for order as well as content.
    std::vector<ToDoSmartList> order;
    for (const auto& c : cases) {
        order.push_back(c.list);
        EXPECT_EQ(c.list.rawValue(), c.raw);
        EXPECT_EQ(ToDoSmartList::fromRaw(c.raw), c.list);
        EXPECT_EQ(c.list.title(), c.title);
        EXPECT_EQ(c.list.sections(), c.sections) << c.raw;
        EXPECT_EQ(c.list.takesNew(), c.takesNew) << c.raw;
        EXPECT_EQ(c.list.showsProjects(), c.showsProjects) << c.raw;
        EXPECT_EQ(c.list.dueForNew("2025-03-05"), c.dueForNew) << c.raw;
    }
    EXPECT_EQ(ToDoSmartList::allCases(), order);
    // Raw words match exactly: a capital, a leading blank or a section's name such as upcoming
    // gives none.
    for (const char* odd : {"Today", "upcoming", "dropped", "", " all"}) EXPECT_FALSE(ToDoSmartList::fromRaw(odd)) << odd;
    EXPECT_EQ(doneShown, 12);
}

TEST(ToDoSmartLists, CountsAddOnlyTheListsSections) {
    struct Case {
        ToDoSmartList list;
        std::int64_t fromCounts, fromLists;
    };
    // Sizes 1, 2, 4 and 8 give every mix of sections its own sum, so 3 can come from today plus
    // upcoming alone.
    ToDoList lists;
    lists.today.resize(1);
    lists.upcoming.resize(2);
    lists.someday.resize(4);
    lists.done.resize(8);
    for (const Case& c : {Case{ToDoSmartList::today, 2, 1}, Case{ToDoSmartList::scheduled, 5, 3},
                          Case{ToDoSmartList::all, 9, 7}, Case{ToDoSmartList::done, 5, 8}}) {
        EXPECT_EQ(c.list.count(2, 3, 4, 5), c.fromCounts) << c.list.rawValue();
        EXPECT_EQ(c.list.count(lists), c.fromLists) << c.list.rawValue();
    }
    constexpr auto big = std::numeric_limits<std::int64_t>::max(), small = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(ToDoSmartList(ToDoSmartList::all).count(big, big, 1, 0), big) << "a sum past 64 bits is clamped";
    EXPECT_EQ(ToDoSmartList(ToDoSmartList::scheduled).count(small, -1, 0, 0), small);
    // Done reads the fourth number alone, so the three maximal ones before it don't affect the
    // result.
    EXPECT_EQ(ToDoSmartList(ToDoSmartList::done).count(big, big, big, 3), 3);
}

}  // namespace
}  // namespace velto::kit
