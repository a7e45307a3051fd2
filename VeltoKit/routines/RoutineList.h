#pragma once
// The reply of "routine.list": the routines, their runs, the hub's own counts and each routine's record
// of today, with the edits a screen makes to it after a change.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/routines/Routine.h"

namespace velto::kit {

struct HermesCronJob;

// One routine's runs today; `ran`, `quiet` and `failed` count per hour, index 0 being the hour that
// begins at `from`.
struct RoutineToday {
    std::string routineID;
    std::optional<platform::Date> from;
    std::vector<std::int64_t> ran;
    std::vector<std::int64_t> quiet;
    std::vector<std::int64_t> failed;
    std::vector<RoutineRun> runs;

    static RoutineToday read(const platform::json::Obj& o);
    bool operator==(const RoutineToday&) const = default;
};

struct RoutineList {
    // The hub's own counts; all three numbers or none at all.
    struct Counts {
        std::int64_t routines = 0;
        std::int64_t hermesJobs = 0;
        std::int64_t total = 0;
        static Counts read(const platform::json::Obj& o);
        bool operator==(const Counts&) const = default;
    };

    std::vector<Routine> routines;
    std::vector<RoutineRun> runs;
    std::optional<Counts> hubCounts;
    std::map<std::string, RoutineToday> today;

    RoutineList() = default;
    // Keys `today` by routine id, the first record of an id staying; no counts.
    RoutineList(std::vector<Routine> routines, std::vector<RoutineRun> runs, std::vector<RoutineToday> today);

    // The routines of one project, in list order.
    std::vector<Routine> routinesIn(const std::string& project) const;
    // Replaces the routine of the same id in its place, or appends it.
    void put(const Routine& routine);
    // The first routine that was moved over from this Hermes job.
    std::optional<Routine> movedInto(const HermesCronJob& job) const;

    // A reply that isn't an object fails; every other defect gives defaults.
    static RoutineList read(const platform::json::Obj& o);
    bool operator==(const RoutineList&) const = default;
};

}  // namespace velto::kit
