/*
 * Turns RoutineEntry rows into the lists and numbers that the routines screens show.
 * RoutineGroups::make sorts a copy of the rows first and then passes them to grouped(), whose
 * buckets keep that order, so the chosen sorting carries into each group. Grouping by time of day
 * asks firstTime for the next moment after `now` and places the row by its hour in the caller's
 * calendar. Names are compared through one shared localized order. That order is the only state
 * kept between calls; `now` and the calendar come in as arguments.
 */
#include "VeltoKit/routines/RoutineGroups.h"

#include <algorithm>
#include <climits>
#include <memory>

#include <unicode/calendar.h>

#include "Platform/foundation/CalendarDays.h"
#include "Platform/foundation/TextSearch.h"
#include "VeltoKit/foundation/ShortTime.h"
#include "VeltoKit/routines/RoutinePace.h"

namespace velto::kit {

using platform::Date;

namespace {

// Each table is indexed by the enumerator's integer value, so its order has to match the enum in
// the header. A new enumerator needs its entry at the same place in both the raw and the title
// table.
constexpr std::string_view viewRaws[] = {"today", "week", "all"};
constexpr std::string_view viewTitles[] = {"Today", "Week", "All"};
constexpr std::string_view groupingRaws[] = {"none", "timeOfDay", "bot", "computer", "project"};
constexpr std::string_view groupingTitles[] = {"None", "Time of day", "Bot", "Computer", "Project"};
constexpr std::string_view sortingRaws[] = {"nextRun", "name", "lastRun"};
constexpr std::string_view sortingTitles[] = {"Next run", "Name", "Last run"};

// The index of the match becomes the enumerator: "bot" is at index 2 of groupingRaws and gives
// RoutineGrouping::bot. The match is exact, case included, and unknown text gives nullopt.
template <class E, std::size_t N>
std::optional<E> fromRaw(const std::string_view (&raws)[N], std::string_view raw) {
    for (std::size_t i = 0; i < N; ++i)
        if (raws[i] == raw) return static_cast<E>(i);
    return std::nullopt;
}

// Built on the first call and shared from then on, so a sort doesn't make a new order for each
// comparison.
const platform::LocalizedOrder& names() {
    static const platform::LocalizedOrder order;
    return order;
}

bool byName(const std::string& a, const std::string& b) { return names().compare(a, b) < 0; }

// For the two time sortings, a row with a time goes before one without. Next runs go earliest
// first, last runs latest first. Equal times, or none on either side, fall back to the name, and
// callers use a stable sort so equal names keep their input order.
bool inOrder(RoutineSorting sort, const RoutineEntry& a, const RoutineEntry& b) {
    const auto& x = sort == RoutineSorting::nextRun ? a.nextRunAt : a.lastRunAt;
    const auto& y = sort == RoutineSorting::nextRun ? b.nextRunAt : b.lastRunAt;
    if (sort != RoutineSorting::name) {
        if (x.has_value() != y.has_value()) return x.has_value();
        if (x && *x != *y) return sort == RoutineSorting::nextRun ? *x < *y : *x > *y;
    }
    return byName(a.name, b.name);
}

// The rank is compared before the title, which lets a catch-all such as "No project" (rank 1)
// follow every named project (rank 0) whatever its letters.
struct Key {
    int rank = 0;
    std::string title;
};

// The title alone identifies a bucket and also becomes the group's id. Rows within a bucket stay
// in input order, so callers sort before they group. If rows with one title gave different ranks,
// the last would count.
std::vector<RoutineGroups> grouped(const std::vector<RoutineEntry>& entries, const std::function<Key(const RoutineEntry&)>& key) {
    std::vector<std::string> titles;
    std::map<std::string, std::vector<RoutineEntry>> buckets;
    std::map<std::string, int> ranks;
    for (const auto& e : entries) {
        Key k = key(e);
        if (!buckets.contains(k.title)) titles.push_back(k.title);
        buckets[k.title].push_back(e);
        ranks[k.title] = k.rank;
    }
    std::stable_sort(titles.begin(), titles.end(), [&](const std::string& a, const std::string& b) {
        if (ranks[a] != ranks[b]) return ranks[a] < ranks[b];
        return byName(a, b);
    });
    std::vector<RoutineGroups> out;
    // Each title was added to `titles` once, so no bucket is moved from twice.
    for (const auto& t : titles) out.push_back(RoutineGroups{t, t, std::move(buckets[t])});
    return out;
}

// Works on a clone because setting the time changes a calendar and the caller's is const. ICU
// counts in milliseconds, hence the factor 1000. A failure reads as 0.
int componentOf(const icu::Calendar& calendar, Date when, UCalendarDateFields field) {
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(when.unixSeconds() * 1000.0, status);
    const int v = cal->get(field, status);
    return U_SUCCESS(status) ? v : 0;
}

// Takes the last non-empty piece between slashes, so a trailing slash does no harm: "work/app/"
// gives "app". Text with no such piece, such as "/", comes back whole.
std::string lastPart(const std::string& project) {
    std::string last;
    std::size_t start = 0;
    while (start <= project.size()) {
        std::size_t end = project.find('/', start);
        if (end == std::string::npos) end = project.size();
        if (end > start) last = project.substr(start, end - start);
        start = end + 1;
    }
    return last.empty() ? project : last;
}

}  // namespace

std::string rawValue(RoutinesView v) { return std::string(viewRaws[static_cast<int>(v)]); }
std::string title(RoutinesView v) { return std::string(viewTitles[static_cast<int>(v)]); }
std::optional<RoutinesView> routinesViewFromRaw(std::string_view raw) { return fromRaw<RoutinesView>(viewRaws, raw); }
std::string rawValue(RoutineGrouping g) { return std::string(groupingRaws[static_cast<int>(g)]); }
std::string title(RoutineGrouping g) { return std::string(groupingTitles[static_cast<int>(g)]); }
std::optional<RoutineGrouping> routineGroupingFromRaw(std::string_view raw) { return fromRaw<RoutineGrouping>(groupingRaws, raw); }
std::string rawValue(RoutineSorting s) { return std::string(sortingRaws[static_cast<int>(s)]); }
std::string title(RoutineSorting s) { return std::string(sortingTitles[static_cast<int>(s)]); }
std::optional<RoutineSorting> routineSortingFromRaw(std::string_view raw) { return fromRaw<RoutineSorting>(sortingRaws, raw); }

std::optional<Date> RoutineGroups::firstTime(const RoutineEntry& entry, Date now, const icu::Calendar& calendar) {
    // Offsets 0 to 7 reach the same weekday of next week. A weekly time that has already passed
    // today is therefore still found, at offset 7.
    for (int offset = 0; offset <= 7; ++offset) {
        auto day = platform::daysAdded(calendar, now, offset);
        if (!day) continue;
        for (Date t : times(entry, *day, calendar, true))
            if (t > now) return t;
    }
    return entry.nextRunAt;
}

std::vector<RoutineGroups> RoutineGroups::make(const std::vector<RoutineEntry>& entries, RoutineGrouping by,
                                               RoutineSorting sort, Date now, const icu::Calendar& calendar) {
    std::vector<RoutineEntry> sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const RoutineEntry& a, const RoutineEntry& b) { return inOrder(sort, a, b); });
    switch (by) {
    case RoutineGrouping::none: {
        std::vector<RoutineGroups> out;
        // An empty half makes no group, so an empty list gives no groups at all.
        auto split = onAndOff(sorted);
        if (!split.on.empty()) out.push_back({"on", "On", std::move(split.on)});
        if (!split.off.empty()) out.push_back({"off", "Off", std::move(split.off)});
        return out;
    }
    case RoutineGrouping::bot: return grouped(sorted, [](const RoutineEntry& e) { return Key{0, e.botName}; });
    case RoutineGrouping::computer:
        return grouped(sorted, [](const RoutineEntry& e) {
            return e.computer.empty() ? Key{1, "No computer named"} : Key{0, e.computer};
        });
    case RoutineGrouping::project:
        // Only the last path part names the group: "work/app" and "home/app" both go under "app".
        return grouped(sorted, [](const RoutineEntry& e) { return e.project ? Key{0, lastPart(*e.project)} : Key{1, "No project"}; });
    case RoutineGrouping::timeOfDay: break;
    }
    // Working out a first time can walk eight days, and both the grouping and the sort below ask
    // for it repeatedly, so it is kept per entry id. Adding to a std::map doesn't move its other
    // elements, which keeps the returned references valid.
    std::map<std::string, std::optional<Date>> firsts;
    auto first = [&](const RoutineEntry& e) -> const std::optional<Date>& {
        auto it = firsts.find(e.id);
        if (it == firsts.end()) it = firsts.emplace(e.id, firstTime(e, now, calendar)).first;
        return it->second;
    };
    auto groups = grouped(sorted, [&](const RoutineEntry& e) {
        const RoutinePace pace = std::visit([](const auto& record) { return RoutinePace::of(record); }, e.item);
        // Repeating entries are settled before first() is called, so no days are walked for them
        // here. The ranks put the groups in the order Morning, Afternoon, Night, All day, When
        // something happens.
        if (pace.isRepeating()) return Key{3, "All day"};
        const auto& t = first(e);
        // An entry with set times but no coming moment lands here too, as there is no hour to
        // place it by.
        if (pace.kind() != RoutinePace::Kind::setTimes || !t) return Key{4, "When something happens"};
        switch (TimeOfDay::ofHour(componentOf(calendar, *t, UCAL_HOUR_OF_DAY)).kind()) {
        case TimeOfDay::Case::morning: return Key{0, "Morning"};
        case TimeOfDay::Case::afternoon: return Key{1, "Afternoon"};
        case TimeOfDay::Case::night: break;
        }
        return Key{2, "Night"};
    });
    // Within a group the clock time counts, not the date: tomorrow at 08:30 (minute 510) goes
    // before today at 09:15 (minute 555). Entries without a time get INT_MAX and go last. The sort
    // is stable, so equal minutes keep the earlier order by next run.
    if (sort == RoutineSorting::nextRun)
        for (auto& g : groups) {
            auto minute = [&](const RoutineEntry& e) {
                const auto& t = first(e);
                if (!t) return INT_MAX;
                return componentOf(calendar, *t, UCAL_HOUR_OF_DAY) * 60 + componentOf(calendar, *t, UCAL_MINUTE);
            };
            std::stable_sort(g.entries.begin(), g.entries.end(),
                             [&](const RoutineEntry& a, const RoutineEntry& b) { return minute(a) < minute(b); });
        }
    return groups;
}

// Entries are matched by bot name, not by id, so bots that share a name share one count, and the
// row keeps the id of the first one met.
std::vector<RoutineBotCount> RoutineBotCount::of(const std::vector<RoutineEntry>& entries,
                                                 const std::optional<std::string>& picked) {
    std::vector<RoutineBotCount> out;
    for (const auto& e : entries) {
        auto it = std::find_if(out.begin(), out.end(), [&](const RoutineBotCount& c) { return c.name == e.botName; });
        if (it == out.end()) out.push_back({e.botName, e.bot, 1});
        else ++it->count;
    }
    // No entry supplies an id for this name, so the row gets an unknown BotID made from it.
    if (picked && std::none_of(out.begin(), out.end(), [&](const RoutineBotCount& c) { return c.name == *picked; }))
        out.push_back({*picked, BotID::unknown(*picked), 0});
    std::stable_sort(out.begin(), out.end(), [](const RoutineBotCount& a, const RoutineBotCount& b) { return byName(a.name, b.name); });
    return out;
}

std::vector<Date> RoutineWeek::days(Date date, const icu::Calendar& calendar) {
    std::vector<Date> out;
    auto start = platform::startOfDay(calendar, date);
    if (!start) return out;
    const int w = componentOf(calendar, *start, UCAL_DAY_OF_WEEK);
    // ICU numbers Sunday 1 and Monday 2, so (w + 5) % 7 is the days since Monday: 0 for Monday, 2
    // for Wednesday (4), 6 for Sunday (1). The week starts on Monday whatever the calendar's own
    // first weekday is.
    const Date monday = platform::daysAdded(calendar, *start, -((w + 5) % 7)).value_or(*start);
    // A day the calendar can't work out is left out, so callers shouldn't count on exactly seven.
    for (int i = 0; i < 7; ++i)
        if (auto d = platform::daysAdded(calendar, monday, i)) out.push_back(*d);
    return out;
}

std::vector<BotID> RoutineWeek::bots(Date day, const std::vector<RoutineEntry>& entries, const icu::Calendar& calendar) {
    std::vector<BotID> out;
    // The check for a bot already listed comes first, so times() isn't worked out again for it.
    for (const auto& e : entries)
        if (std::find(out.begin(), out.end(), e.bot) == out.end() && !times(e, day, calendar, false).empty())
            out.push_back(e.bot);
    return out;
}

// `total` and `done` come from the slots alone. Repeating entries have no slots here and can only
// add their names to `failed`, after those of the slots.
RoutineTodayCounts::RoutineTodayCounts(const std::vector<RoutineSlot>& slots, const std::vector<RoutineEntry>& repeating,
                                       const std::map<std::string, RoutineToday>& today, Date now,
                                       const icu::Calendar& calendar) {
    total = static_cast<std::int64_t>(slots.size());
    for (const auto& s : slots) {
        if (std::holds_alternative<RoutineSlot::Result::Done>(s.result.value)) ++done;
        if (std::holds_alternative<RoutineSlot::Result::Failed>(s.result.value)) failed.push_back(s.entry.name);
    }
    for (const auto& e : repeating) {
        auto it = today.find(routineID(e));
        bool failedToday = false;
        // A day record that is of today decides alone, even when it shows no failure. Only without
        // one does the last run count, and then only if it falls on the same calendar day: a
        // failure at 23:50 is no longer counted at 00:10.
        if (it != today.end() && isToday(it->second, now, calendar)) {
            failedToday = failedCount(it->second) > 0;
        } else if (e.lastRunAt && e.lastRun) {
            auto a = platform::startOfDay(calendar, *e.lastRunAt), b = platform::startOfDay(calendar, now);
            failedToday = a && b && *a == *b && e.lastRun->status == StatusWord::failed;
        }
        if (failedToday) failed.push_back(e.name);
    }
    for (const auto& s : slots)
        if (s.result.value == decltype(s.result.value){RoutineSlot::Result::Plain::later}) later.push_back(s);
    // Uses the first later slot, so `slots` must come in time order for this to be the soonest
    // one.
    if (!later.empty()) nextLaterTime = shortTime(later.front().at, platform::calendarLocale(calendar), &calendar.getTimeZone());
}

// Only the first name is spelled out: three failures starting with Backup read "failed · Backup
// and 2 more".
std::string RoutineTodayCounts::failedWords() const {
    if (failed.empty()) return "failed";
    if (failed.size() == 1) return "failed \u00b7 " + failed[0];
    return "failed \u00b7 " + failed[0] + " and " + std::to_string(failed.size() - 1) + " more";
}

// The constructor fills `nextLaterTime` whenever `later` isn't empty, so the words don't end in a
// missing time.
std::string RoutineTodayCounts::laterWords() const {
    return later.empty() ? "still to come" : "still to come \u00b7 next " + nextLaterTime;
}

std::string routineID(const RoutineEntry& entry) {
    if (const auto* r = std::get_if<Routine>(&entry.item)) return r->id;
    return entry.id;
}

// Both halves keep the input order, which is how the sorting done in make survives the split.
OnAndOff onAndOff(const std::vector<RoutineEntry>& entries) {
    OnAndOff out;
    for (const auto& e : entries) (e.isOn ? out.on : out.off).push_back(e);
    return out;
}

std::optional<RoutineEntry> next(const std::vector<RoutineEntry>& entries) {
    // Points into `entries`, so only the winner is copied, at the end. The strict comparison below
    // keeps the earlier entry on a tie.
    const RoutineEntry* best = nullptr;
    for (const auto& e : entries)
        if (e.isOn && e.isCurrent && e.nextRunAt && (!best || *e.nextRunAt < *best->nextRunAt)) best = &e;
    if (!best) return std::nullopt;
    return *best;
}

// Sorts a copy, so the list itself keeps its order; routines whose names compare equal stay in
// list order.
std::vector<Routine> shown(const RoutineList& list) {
    std::vector<Routine> out = list.routines;
    std::stable_sort(out.begin(), out.end(), [](const Routine& a, const Routine& b) {
        if (a.enabled != b.enabled) return a.enabled;
        return byName(a.name, b.name);
    });
    return out;
}

// A disabled routine counts only as off, whatever its last run was. Trouble is a part of `on`, not
// a third share: two enabled routines, one of them failed, give on 2 and trouble 1.
RoutineCounts counts(const RoutineList& list) {
    RoutineCounts out;
    for (const auto& r : list.routines) {
        if (!r.enabled) {
            ++out.off;
            continue;
        }
        ++out.on;
        if (!r.lastRun) continue;
        const auto k = r.lastRun->outcome.kind();
        const auto& reason = r.lastRun->reason;
        // A run skipped for "busy" or "quiet" isn't trouble; one skipped for another reason counts
        // like a failure.
        if (k == RoutineOutcome::Case::failed || (k == RoutineOutcome::Case::skipped && reason != "busy" && reason != "quiet"))
            ++out.trouble;
    }
    return out;
}

}  // namespace velto::kit
