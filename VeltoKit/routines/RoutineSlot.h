#pragma once
// The expected runs of a day, each matched to what became of it, and today's bar of hour marks.

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/foundation/StatusWord.h"
#include "VeltoKit/routines/RoutineEntry.h"
#include "VeltoKit/routines/RoutineList.h"
#include "VeltoKit/routines/RoutineTrigger.h"

namespace velto::kit {

enum class HourMark { ran, quiet, failed, none, later };

// Whether the record covers today: it starts at the start of now's day (at midnight, or where midnight
// is skipped at the day's first moment).
bool isToday(const RoutineToday& today, platform::Date now, const icu::Calendar& calendar);
// Twenty-four marks of today; none for a record of another day.
std::optional<std::vector<HourMark>> marks(const RoutineToday& today, platform::Date now, const icu::Calendar& calendar);
std::int64_t ranCount(const RoutineToday& today);
std::int64_t quietCount(const RoutineToday& today);
std::int64_t failedCount(const RoutineToday& today);

// The run times of an entry's day.
std::vector<platform::Date> times(const RoutineEntry& entry, platform::Date on, const icu::Calendar& calendar,
                                  bool evenIfOff = false);

struct RoutineSlot {
    struct Result {
        struct Done {
            std::optional<double> took;
            bool operator==(const Done&) const = default;
        };
        struct Failed {
            std::string why;
            bool operator==(const Failed&) const = default;
        };
        struct Skipped {
            std::string why;
            bool operator==(const Skipped&) const = default;
        };
        enum class Plain { running, later, notSeen, noRun, off };
        std::variant<Done, Failed, Skipped, Plain> value{Plain::notSeen};

        static Result of(const RoutineEntry& entry, platform::Date at, const std::map<std::string, RoutineToday>& today,
                         platform::Date now, const icu::Calendar& calendar);
        static Result ofRun(const RoutineRun& run);
        std::string words(platform::Date at, platform::Date now) const;
        // "5m", "1h 30m" (minutes rounded up, at least 1); "45s", "3m 12s", "1h 5m".
        static std::string duration(double seconds, bool minutes);
        StatusWord status() const;
        bool operator==(const Result&) const = default;
    };

    RoutineEntry entry;
    platform::Date at;
    Result result;

    // Entry id, "@" and the seconds of `at` since 1970.
    std::string id() const;
    // Of `at`'s hour in the device's calendar.
    TimeOfDay timeOfDay() const;

    // Every entry's slots of the day that holds `on`, by time, then by name; ties keep their order.
    static std::vector<RoutineSlot> on(platform::Date on, const std::vector<RoutineEntry>& entries,
                                       const std::map<std::string, RoutineToday>& today, platform::Date now,
                                       const icu::Calendar& calendar, bool evenIfOff = false);
    bool operator==(const RoutineSlot&) const = default;
};

}  // namespace velto::kit
