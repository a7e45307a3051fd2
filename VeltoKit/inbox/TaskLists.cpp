/*
 * Sorts and filters to-dos for the different views: sections by due day, a week of buckets, a
 * board, and groups by state. Each function takes the list as it is and returns copies. Due days
 * are compared as texts, which works only while they share one fixed-width form with the year
 * first. Sections, the week and the open-or-done choice go by `state`, while `columns` and
 * `grouped` go by `shown`, so one to-do can stand differently in two views.
 */
#include "VeltoKit/inbox/TaskLists.h"

#include <algorithm>
#include <memory>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "Platform/foundation/Text.h"
#include "Platform/foundation/TextSearch.h"
#include "VeltoKit/foundation/ProjectName.h"
#include "VeltoKit/inbox/ToDoDue.h"

namespace velto::kit {

namespace {

// Sorts after real days as text, and marks the to-dos without a day in weekBuckets.
constexpr std::string_view noDay = "9999-99-99";

std::string_view dueText(const TaskItem& t) { return t.due && !t.due->empty() ? std::string_view(*t.due) : noDay; }

bool isOpen(const TaskItem& t) { return t.state != TaskShown::done() && t.state != TaskShown::dropped(); }

// The earliest due day comes first, then the earliest creation, then the smaller id, so the order
// doesn't depend on how the hub listed them. A missing creation time counts as earlier than any
// real one.
bool dueBefore(const TaskItem& a, const TaskItem& b) {
    if (dueText(a) != dueText(b)) return dueText(a) < dueText(b);
    const double ca = a.createdAt ? a.createdAt->sinceReference : -1e300;
    const double cb = b.createdAt ? b.createdAt->sinceReference : -1e300;
    if (ca != cb) return ca < cb;
    return a.id < b.id;
}

// The latest comes first. A missing time counts as the oldest and goes last, and equal times keep
// their order.
void doneOrder(std::vector<TaskItem>& v) {
    std::stable_sort(v.begin(), v.end(), [](const TaskItem& a, const TaskItem& b) {
        const double da = a.doneAt ? a.doneAt->sinceReference : -1e300;
        const double db = b.doneAt ? b.doneAt->sinceReference : -1e300;
        return da > db;
    });
}

std::unique_ptr<icu::Calendar> weekCalendar() {
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes over the new time zone and deletes it. UTC has no clock changes that
    // could shift the steps from day to day.
    auto c = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createTimeZone("UTC"), status);
    if (U_FAILURE(status)) return nullptr;
    return c;
}

}  // namespace

std::optional<TaskSection> TaskSection::fromRaw(std::string_view text) {
    for (auto s : allCases())
        if (s.rawValue() == text) return s;
    return std::nullopt;
}

const std::vector<TaskSection>& TaskSection::allCases() {
    static const std::vector<TaskSection> all{today, upcoming, someday, done, dropped};
    return all;
}

std::string_view TaskSection::rawValue() const {
    constexpr std::string_view raws[] = {"today", "upcoming", "someday", "done", "dropped"};
    return raws[value_];
}

std::string_view TaskSection::title() const {
    constexpr std::string_view titles[] = {"Today", "Upcoming", "Someday", "Done", "Stopped"};
    return titles[value_];
}

// The state is tested before the day, so a finished to-do stays under done however late it was.
// Overdue ones belong to today: with today "2030-05-10", a due day of "2030-05-08" gives today and
// "2030-05-11" gives upcoming.
TaskSection section(const TaskItem& t, std::string_view today) {
    if (t.state == TaskShown::dropped()) return TaskSection::dropped;
    if (t.state == TaskShown::done()) return TaskSection::done;
    if (!t.due || t.due->empty()) return TaskSection::someday;
    return *t.due <= today ? TaskSection::today : TaskSection::upcoming;
}

namespace TaskLists {

// Gives nine buckets, empty ones included: 0 is today, 1 to 6 the next six days, 7 further out and
// 8 no day. The filling below relies on these places. The open to-dos are sorted first, so each
// bucket comes out in order.
std::vector<TaskBucket> weekBuckets(const std::vector<TaskItem>& tasks, std::string_view today) {
    std::vector<TaskItem> open;
    for (const auto& t : tasks)
        if (isOpen(t)) open.push_back(t);
    std::stable_sort(open.begin(), open.end(), dueBefore);

    constexpr const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const auto cal = weekCalendar();
    std::optional<platform::Date> base;
    if (cal) {
        base = ToDoDue::date(today, *cal);
        if (base) base = *base + platform::Duration(12 * 3600);
    }
    // Without a calendar or a readable `today`, the week is counted from 1970-01-01, so the nine
    // buckets still exist.
    if (!base) base = platform::Date::fromUnix(0);

    std::vector<TaskBucket> out;
    out.push_back({"Today", {}});
    std::vector<std::string> days;
    for (int n = 1; n <= 6; ++n) {
        std::optional<platform::Date> d = cal ? DueDays::addDays(*cal, *base, n) : std::nullopt;
        if (!d) d = base;
        const auto parts = cal ? DueDays::parts(*cal, *d) : std::nullopt;
        // The weekday counts from 1 for Sunday: 3 gives index 2, "Tue". Without parts, the label
        // falls back to "Sun".
        out.push_back({weekdays[((parts ? parts->weekday : 1) - 1 + 7) % 7], {}});
        days.push_back(cal ? DueDays::dayText(*cal, *d).value_or("") : "");
    }
    // Without a calendar the day texts are empty, so this is empty too, and each dated to-do after
    // today lands in "Further out".
    const std::string endDay = days.back();
    out.push_back({"Further out", {}});
    out.push_back({"No day", {}});

    for (const auto& t : open) {
        const std::string_view due = dueText(t);
        // Must be tested first, since the no-day mark is later than `endDay` and would otherwise
        // fall into "Further out".
        if (due == noDay) {
            out[8].tasks.push_back(t);
        } else if (due <= today) {
            out[0].tasks.push_back(t);
        } else if (due > endDay) {
            out[7].tasks.push_back(t);
        } else {
            for (std::size_t n = 0; n < days.size(); ++n)
                if (due == days[n]) {
                    out[n + 1].tasks.push_back(t);
                    break;
                }
        }
    }
    return out;
}

// The owner decides before the shown state: your own to-do stays under "Yours" even while it is in
// review. Dropped ones appear in no column.
std::vector<TaskColumn> boardColumns(const std::vector<TaskItem>& tasks) {
    std::vector<TaskItem> yours, reviews, others, done;
    for (const auto& t : tasks) {
        if (t.state == TaskShown::done()) done.push_back(t);
        if (!isOpen(t)) continue;
        if (t.owner == TaskItem::you) yours.push_back(t);
        else if (t.shown == TaskShown::review()) reviews.push_back(t);
        else others.push_back(t);
    }
    std::stable_sort(yours.begin(), yours.end(), dueBefore);
    std::stable_sort(reviews.begin(), reviews.end(), dueBefore);
    std::stable_sort(others.begin(), others.end(), dueBefore);
    // Reviews are sorted apart and put in front, so one due next month still stands above a bot's
    // running to-do that is due today.
    reviews.insert(reviews.end(), others.begin(), others.end());
    doneOrder(done);
    return {{"Yours", yours}, {"With a bot", reviews}, {"Done", done}};
}

std::vector<TaskGroup> columns(const std::vector<TaskItem>& tasks) {
    std::vector<TaskGroup> out{{TaskShown::todo(), {}}, {TaskShown::working(), {}}, {TaskShown::review(), {}},
                               {TaskShown::done(), {}}};
    for (const auto& t : tasks) {
        if (t.shown == TaskShown::dropped()) continue;
        // A match jumps past the fallback below, which takes only what fits none of the four
        // columns.
        for (auto& g : out)
            if (g.shown == t.shown) {
                g.tasks.push_back(t);
                goto placed;
            }
        out[0].tasks.push_back(t);  // unknown counts as to do
    placed:;
    }
    return out;
}

// Unlike `columns`, this leaves out empty groups and follows TaskShown::order. Done to-dos are put
// latest first; the others keep the list's order.
std::vector<TaskGroup> grouped(const std::vector<TaskItem>& tasks, bool includingDropped) {
    std::vector<TaskGroup> out;
    for (const TaskShown& state : TaskShown::order()) {
        if (state == TaskShown::dropped() && !includingDropped) continue;
        TaskGroup g{state, {}};
        for (const auto& t : tasks) {
            const bool known = std::find(TaskShown::order().begin(), TaskShown::order().end(), t.shown) !=
                               TaskShown::order().end();
            // An unknown state would match no group and vanish, so it is counted as to do.
            const TaskShown shown = known ? t.shown : TaskShown::todo();
            if (shown == state) g.tasks.push_back(t);
        }
        if (state == TaskShown::done()) doneOrder(g.tasks);
        if (!g.tasks.empty()) out.push_back(std::move(g));
    }
    return out;
}

std::vector<TaskItem> matching(const std::vector<TaskItem>& tasks, std::string_view words, const char* locale) {
    const std::string_view query = platform::trimSpacesAndTabs(words);
    // Blank words filter nothing and give back the whole list.
    if (query.empty()) return tasks;
    const platform::CaseInsensitiveFinder finder(query, locale, true);
    std::vector<TaskItem> out;
    for (const auto& t : tasks) {
        // The search looks at the name projectName makes of the stored project, not at the stored
        // text itself.
        const std::string project = t.project ? projectName(*t.project) : std::string();
        if (finder.foundIn(t.title) || finder.foundIn(t.note.value_or("")) || finder.foundIn(project))
            out.push_back(t);
    }
    return out;
}

// Without a part, the whole project matches. With one, a to-do that has no part is left out, since
// none never equals a given text.
std::vector<TaskItem> inProject(const std::vector<TaskItem>& tasks, std::string_view project,
                                const std::optional<std::string>& part) {
    std::vector<TaskItem> out;
    for (const auto& t : tasks)
        if (t.project && *t.project == project && (!part || t.part == part)) out.push_back(t);
    return out;
}

std::vector<TaskItem> forStep(const std::vector<TaskItem>& tasks, std::string_view planItem) {
    std::vector<TaskItem> out;
    for (const auto& t : tasks)
        if (t.planItem && *t.planItem == planItem) out.push_back(t);
    return out;
}

// If several to-dos name the chat, the first in the list wins.
std::optional<TaskItem> taskFor(const std::vector<TaskItem>& tasks, std::string_view chat) {
    for (const auto& t : tasks)
        if (std::find(t.chats.begin(), t.chats.end(), chat) != t.chats.end()) return t;
    return std::nullopt;
}

}  // namespace TaskLists

}  // namespace velto::kit
