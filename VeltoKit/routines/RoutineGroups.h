#pragma once
// The lists of the routines screens: views, groupings and sortings, groups of entries, the bot filter's
// counts, the week's days and bots, today's counts, and the list functions of entries and routine lists.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VeltoKit/routines/RoutineEntry.h"
#include "VeltoKit/routines/RoutineSlot.h"

namespace velto::kit {

// Closed choices with a text raw value and a title; the enumerators are in picker order.
enum class RoutinesView { today, week, all };
enum class RoutineGrouping { none, timeOfDay, bot, computer, project };
enum class RoutineSorting { nextRun, name, lastRun };

std::string rawValue(RoutinesView v);
std::string title(RoutinesView v);
std::optional<RoutinesView> routinesViewFromRaw(std::string_view raw);
std::string rawValue(RoutineGrouping g);
std::string title(RoutineGrouping g);
std::optional<RoutineGrouping> routineGroupingFromRaw(std::string_view raw);
std::string rawValue(RoutineSorting s);
std::string title(RoutineSorting s);
std::optional<RoutineSorting> routineSortingFromRaw(std::string_view raw);

struct RoutineGroups {
    std::string id;
    std::string title;
    std::vector<RoutineEntry> entries;

    static std::vector<RoutineGroups> make(const std::vector<RoutineEntry>& entries, RoutineGrouping by,
                                           RoutineSorting sort, platform::Date now, const icu::Calendar& calendar);
    // The first run time after now within eight days (switched-off entries included), else the next run.
    static std::optional<platform::Date> firstTime(const RoutineEntry& entry, platform::Date now,
                                                   const icu::Calendar& calendar);
    bool operator==(const RoutineGroups&) const = default;
};

struct RoutineBotCount {
    std::string name;
    BotID bot = BotID::unknown("");
    std::int64_t count = 0;

    // One count per bot name, by name; a picked name no entry carries stays with 0.
    static std::vector<RoutineBotCount> of(const std::vector<RoutineEntry>& entries,
                                           const std::optional<std::string>& picked);
    bool operator==(const RoutineBotCount&) const = default;
};

struct RoutineWeek {
    // Monday to Sunday of the week holding `date`, each at the start of its day.
    static std::vector<platform::Date> days(platform::Date date, const icu::Calendar& calendar);
    // The bots that run that day, each once, in order of first appearance.
    static std::vector<BotID> bots(platform::Date day, const std::vector<RoutineEntry>& entries,
                                   const icu::Calendar& calendar);
};

struct RoutineTodayCounts {
    std::int64_t total = 0;
    std::int64_t done = 0;
    std::vector<std::string> failed;
    std::vector<RoutineSlot> later;
    // The calendar's locale and zone word the next later slot's time.
    std::string nextLaterTime;

    RoutineTodayCounts(const std::vector<RoutineSlot>& slots, const std::vector<RoutineEntry>& repeating,
                       const std::map<std::string, RoutineToday>& today, platform::Date now,
                       const icu::Calendar& calendar);
    std::string failedWords() const;
    std::string laterWords() const;
};

// The key of an entry's day record: a routine's id, a Hermes job's entry id.
std::string routineID(const RoutineEntry& entry);
struct OnAndOff {
    std::vector<RoutineEntry> on;
    std::vector<RoutineEntry> off;
};
OnAndOff onAndOff(const std::vector<RoutineEntry>& entries);
// The switched-on, current entry that runs first; the earlier in the list on a tie.
std::optional<RoutineEntry> next(const std::vector<RoutineEntry>& entries);

// Enabled before disabled, each by name.
std::vector<Routine> shown(const RoutineList& list);
struct RoutineCounts {
    std::int64_t on = 0;
    std::int64_t off = 0;
    std::int64_t trouble = 0;
    bool operator==(const RoutineCounts&) const = default;
};
RoutineCounts counts(const RoutineList& list);

}  // namespace velto::kit
