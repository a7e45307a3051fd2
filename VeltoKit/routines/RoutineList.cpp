/*
 * Reads the hub's list of routines from JSON and lets a screen correct the held copy after a
 * change. Replies pass through the constructor, which turns the day records into a map by routine
 * id. Lookups walk the routines in list order and return copies.
 */
#include "VeltoKit/routines/RoutineList.h"

#include "Platform/foundation/Json.h"
#include "VeltoKit/routines/HermesCronList.h"

namespace velto::kit {

namespace json = platform::json;

RoutineToday RoutineToday::read(const json::Obj& o) {
    RoutineToday t;
    // The id is the one required field, since RoutineList uses it as the record's key.
    t.routineID = o.required<std::string>("routineId");
    t.from = o.lenientTime("from");
    t.ran = o.lenient<std::vector<std::int64_t>>("ran", {});
    t.quiet = o.lenient<std::vector<std::int64_t>>("quiet", {});
    t.failed = o.lenient<std::vector<std::int64_t>>("failed", {});
    t.runs = o.lenientList<RoutineRun>("runs");
    return t;
}

RoutineList::Counts RoutineList::Counts::read(const json::Obj& o) {
    return Counts{o.required<std::int64_t>("routines"), o.required<std::int64_t>("hermesJobs"),
                  o.required<std::int64_t>("total")};
}

RoutineList::RoutineList(std::vector<Routine> routines_, std::vector<RoutineRun> runs_, std::vector<RoutineToday> today_)
    : routines(std::move(routines_)), runs(std::move(runs_)) {
    for (auto& t : today_) today.try_emplace(t.routineID, std::move(t));
}

std::vector<Routine> RoutineList::routinesIn(const std::string& project) const {
    std::vector<Routine> out;
    for (const auto& r : routines)
        if (r.project == project) out.push_back(r);
    return out;
}

// Changes `routines` only: the runs, the day records and the hub's counts stay as last read until
// the next reply.
void RoutineList::put(const Routine& routine) {
    for (auto& r : routines)
        if (r.id == routine.id) {
            r = routine;
            return;
        }
    routines.push_back(routine);
}

std::optional<Routine> RoutineList::movedInto(const HermesCronJob& job) const {
    // A routine without `from` wasn't moved over and can't match.
    for (const auto& r : routines)
        if (r.from && r.from->isJob(job)) return r;
    return std::nullopt;
}

RoutineList RoutineList::read(const json::Obj& o) {
    RoutineList list(o.lenientList<Routine>("routines"), o.lenientList<RoutineRun>("runs"),
                     o.lenientList<RoutineToday>("today"));
    // Set separately because the constructor takes no counts.
    list.hubCounts = o.lenient<Counts>("counts");
    return list;
}

}  // namespace velto::kit
