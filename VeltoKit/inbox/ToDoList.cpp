/*
 * Sorts to-dos into the four lists of a screen and words the due day and maker shown beside each
 * one. make passes once over the tasks, lets section choose the list, then orders the four lists
 * by their own rules; open, counts and dueSoon read the finished lists. Due days are mostly
 * compared as text, which follows date order only while they are zero-padded year, month, day.
 * Where a distance in days is needed, words and dueSoon turn the texts into dates first.
 */
#include "VeltoKit/inbox/ToDoList.h"

#include <algorithm>

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include "Platform/foundation/CalendarDays.h"
#include "Platform/foundation/SkeletonDate.h"
#include "Platform/foundation/Text.h"
#include "VeltoKit/foundation/ProjectName.h"
#include "VeltoKit/inbox/TaskLists.h"
#include "VeltoKit/inbox/ToDoDue.h"

namespace velto::kit {

namespace {

// A missing date counts as long past, so undated to-dos come last where the newest go first, and
// first where the oldest do.
double orPast(const std::optional<platform::Date>& d) { return d ? d->sinceReference : -1e300; }

}  // namespace

ToDoList ToDoList::make(const std::vector<TaskItem>& tasks, std::string_view today, const std::set<std::string>& holding,
                        platform::Date now) {
    ToDoList out;
    for (const TaskItem& t : tasks) {
        TaskSection s = TaskSection::someday;
        if (holding.contains(t.id)) {
            TaskItem open = t;
            // section looks at the state before the due day, so a held to-do that is done would
            // otherwise land in the done list. Only this copy is changed; the list gets the to-do
            // with its real state.
            open.state = TaskShown::todo();
            s = section(open, today);
        } else {
            s = section(t, today);
        }
        switch (s.value()) {
            case TaskSection::today: out.today.push_back(t); break;
            case TaskSection::upcoming: out.upcoming.push_back(t); break;
            case TaskSection::someday: out.someday.push_back(t); break;
            case TaskSection::done: {
                // With neither date known the to-do counts as finished now, so it is kept rather
                // than lost.
                const platform::Date finished = t.doneAt ? *t.doneAt : t.updatedAt ? *t.updatedAt : now;
                // The edge is inclusive: finished exactly 30 times 86400 seconds before now still
                // shows.
                if (finished >= now - platform::Duration(double(doneDays) * 86400)) out.done.push_back(t);
                break;
            }
            case TaskSection::dropped: break;
        }
    }
    // Earliest due day first, then the oldest made. The sorts are stable, so full ties keep the
    // order of the input.
    auto byDay = [](const TaskItem& a, const TaskItem& b) {
        const std::string_view da = a.due ? std::string_view(*a.due) : "";
        const std::string_view db = b.due ? std::string_view(*b.due) : "";
        if (da != db) return da < db;
        return orPast(a.createdAt) < orPast(b.createdAt);
    };
    std::stable_sort(out.today.begin(), out.today.end(), byDay);
    std::stable_sort(out.upcoming.begin(), out.upcoming.end(), byDay);
    std::stable_sort(out.someday.begin(), out.someday.end(),
                     [](const TaskItem& a, const TaskItem& b) { return orPast(a.createdAt) > orPast(b.createdAt); });
    // Goes by doneAt alone, so a to-do kept above on its updatedAt comes after those that have a
    // doneAt.
    std::stable_sort(out.done.begin(), out.done.end(),
                     [](const TaskItem& a, const TaskItem& b) { return orPast(a.doneAt) > orPast(b.doneAt); });
    return out;
}

std::int64_t ToDoList::open() const {
    return static_cast<std::int64_t>(today.size() + upcoming.size() + someday.size());
}

std::map<std::string, std::int64_t> ToDoList::counts() const {
    return {{"today", static_cast<std::int64_t>(today.size())},
            {"upcoming", static_cast<std::int64_t>(upcoming.size())},
            {"someday", static_cast<std::int64_t>(someday.size())},
            {"done", static_cast<std::int64_t>(done.size())}};
}

std::vector<TaskItem> ToDoList::dueSoon(std::int64_t days, std::string_view from, const icu::Calendar& calendar) const {
    // The whole of today's list, late to-dos included, is the base, and each step that fails below
    // returns just that.
    std::vector<TaskItem> out = today;
    const auto start = ToDoDue::date(from, calendar);
    if (!start) return out;
    const auto end = DueDays::addDays(calendar, *start, days);
    if (!end) return out;
    const auto endText = DueDays::dayText(calendar, *end);
    if (!endText) return out;
    // The last day counts: 7 days from 2024-05-01 end on 2024-05-08, and a to-do due that day is
    // taken.
    for (const TaskItem& t : upcoming)
        if (t.due.value_or("") <= *endText) out.push_back(t);
    return out;
}

namespace ToDoDue {

std::string words(std::string_view due, std::string_view today, const icu::Calendar& calendar,
                  const icu::Locale& locale) {
    const auto dueDate = date(due, calendar);
    const auto todayDate = date(today, calendar);
    if (!dueDate || !todayDate) return std::string(due);
    const int n = platform::wholeDays(calendar, *todayDate, *dueDate).value_or(0);
    if (n == 0) return "Today";
    if (n == 1) return "Tomorrow";
    if (n == -1) return "Yesterday";
    // Stops at six because seven days away has the same weekday name as today.
    if (n >= -6 && n <= 6) return platform::formatSkeleton("EEE", *dueDate, calendar, locale);
    const auto a = DueDays::parts(calendar, *dueDate);
    const auto b = DueDays::parts(calendar, *todayDate);
    // With today 2024-12-20, a to-do due 2025-01-05 is 16 days off and shows its year.
    const bool otherYear = a && b && a->year != b->year;
    return platform::formatSkeleton(otherYear ? "yMMMd" : "MMMd", *dueDate, calendar, locale);
}

// Compares as text, so "2024-05-09" is late on "2024-05-10". Due today, an empty text and no due
// day are not late.
bool isLate(const std::optional<std::string>& due, std::string_view today) {
    return due && !due->empty() && *due != today && *due < today;
}

std::string source(const TaskItem& task) {
    std::string who = task.createdBy;
    // An empty maker and "you" in any ASCII case both become "You"; other names keep their
    // spelling.
    if (who.empty() || platform::asciiLowercased(who) == "you") who = "You";
    if (task.sourceProject && !task.sourceProject->empty())
        return who + " \u00b7 noticed in " + projectName(*task.sourceProject);
    return who;
}

std::optional<BotID> bot(const TaskItem& task) {
    const std::string who = platform::asciiLowercased(task.createdBy);
    if (who == "hermes") return BotID::hermes();
    if (who == "claude") return BotID::claude();
    if (who == "codex") return BotID::codex();
    return std::nullopt;
}

}  // namespace ToDoDue

}  // namespace velto::kit
