#include "VeltoKit/inbox/ToDoList.h"

#include <memory>

#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "VeltoKit/foundation/ProjectName.h"

namespace velto::kit {
namespace {

TaskItem todo(std::string id, std::optional<std::string> due, std::string state = "todo") {
    TaskItem t;
    t.id = std::move(id);
    // The id parameter was moved from on the line above, so the title has to copy t.id.
    t.title = t.id;
    t.due = std::move(due);
    t.state = TaskShown::fromRaw(state);
    t.shown = t.state;
    return t;
}

std::vector<std::string> idsOf(const std::vector<TaskItem>& v) {
    std::vector<std::string> out;
    for (const auto& t : v) out.push_back(t.id);
    return out;
}

std::unique_ptr<icu::Calendar> zoneCalendar(const char* zone) {
    UErrorCode status = U_ZERO_ERROR;
    return std::unique_ptr<icu::Calendar>(icu::Calendar::createInstance(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)), icu::Locale("en_US"), status));
}

TEST(ToDoList, ListsByDayHeldStateAndDoneWindow) {
    // This instant is 12:53 UTC on 6 May, a day before the today text passed below: the day lists
    // follow the text, the done window the instant.
    const platform::Date now = platform::Date::fromUnix(1'715'000'000);
    auto doneAgo = [&](std::string id, std::optional<double> doneDays, std::optional<double> updatedDays) {
        TaskItem t = todo(std::move(id), std::nullopt, "done");
        if (doneDays) t.doneAt = now - platform::Duration(*doneDays * 86400);
        if (updatedDays) t.updatedAt = now - platform::Duration(*updatedDays * 86400);
        return t;
    };
    const std::vector<TaskItem> tasks{
        todo("today", "2024-05-07"), todo("late", "2024-05-01"), todo("soon", "2024-05-09"),
        todo("words", "next week"),  todo("none", std::nullopt),  todo("empty", ""),
        todo("heldDone", "2024-05-07", "done"), todo("heldOpen", std::nullopt, "done"),
        todo("dropped", "2024-05-07", "dropped"), doneAgo("old", 31, std::nullopt), doneAgo("updated", std::nullopt, 10),
        doneAgo("neither", std::nullopt, std::nullopt), doneAgo("recent", 1, std::nullopt)};
    // A held id keeps a done task in the open lists by its due day, so heldDone lands in today and
    // heldOpen in someday.
    const auto list = ToDoList::make(tasks, "2024-05-07", {"heldDone", "heldOpen"}, now);
    EXPECT_EQ(idsOf(list.today), (std::vector<std::string>{"late", "today", "heldDone"}));
    EXPECT_EQ(idsOf(list.upcoming), (std::vector<std::string>{"soon", "words"}));
    EXPECT_EQ(idsOf(list.someday), (std::vector<std::string>{"none", "empty", "heldOpen"}));
    // A done task is dated by doneAt, else by updatedAt: 1 and 10 days ago come newest first, 31
    // days ago falls out, and an undated one stays, last.
    EXPECT_EQ(idsOf(list.done), (std::vector<std::string>{"recent", "updated", "neither"}));
    EXPECT_EQ(list.open(), 8);
    EXPECT_EQ(list.counts().at("done"), 3);

    const auto utc = zoneCalendar("UTC");
    const auto soon = ToDoList::make({todo("a", "2024-05-08"), todo("b", "2024-05-09"), todo("t", "2024-05-01")},
                                     "2024-05-01", {}, now);
    // Seven days from 1 May reaches 8 May, so a is in and b, a day later, is out.
    EXPECT_EQ(idsOf(soon.dueSoon(7, "2024-05-01", *utc)), (std::vector<std::string>{"t", "a"}));
    // With today unreadable there is no end day to work out, and just the today list remains.
    EXPECT_EQ(idsOf(soon.dueSoon(7, "May 1", *utc)), std::vector<std::string>{"t"});
}

TEST(ToDoList, DueWordsLatenessAndMakers) {
    const auto utc = zoneCalendar("UTC");
    const icu::Locale us("en_US");
    struct Case {
        const char* due;
        const char* words;
    };
    // 7 May 2024 is a Tuesday. Three days ahead gets a weekday name, but seven days ahead would
    // name Tuesday again, so it gets month and day. Another year adds the year, and unreadable
    // text comes back unchanged.
    const Case cases[] = {
        {"2024-05-07", "Today"},   {"2024-05-08", "Tomorrow"}, {"2024-05-06", "Yesterday"}, {"2024-05-10", "Fri"},
        {"2024-05-14", "May 14"},  {"2025-01-03", "Jan 3, 2025"}, {"soon", "soon"},
    };
    for (const Case& c : cases) EXPECT_EQ(ToDoDue::words(c.due, "2024-05-07", *utc, us), c.words) << c.due;

    EXPECT_FALSE(ToDoDue::isLate(std::nullopt, "2024-05-07"));
    EXPECT_FALSE(ToDoDue::isLate(std::string(""), "2024-05-07"));
    EXPECT_FALSE(ToDoDue::isLate(std::string("2024-05-07"), "2024-05-07"));
    EXPECT_TRUE(ToDoDue::isLate(std::string("2024-05-06"), "2024-05-07"));

    TaskItem t = todo("x", std::nullopt);
    t.createdBy = "YOU";
    EXPECT_EQ(ToDoDue::source(t), "You");
    EXPECT_EQ(ToDoDue::bot(t), std::nullopt);
    t.createdBy = "Claude";
    t.sourceProject = "p";
    EXPECT_EQ(ToDoDue::source(t), "Claude \u00b7 noticed in " + projectName("p"));
    EXPECT_EQ(ToDoDue::bot(t), BotID::claude());
    t.createdBy = "scout";
    EXPECT_EQ(ToDoDue::bot(t), std::nullopt);
}

}  // namespace
}  // namespace velto::kit
