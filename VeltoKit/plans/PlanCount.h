#pragma once
// How far a plan has come: steps done, steps in all, open ideas and problems; counted here from items, or
// sent ready-made per project and part by "plan.overview".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/plans/PlanItem.h"

namespace velto::kit {

struct PlanCount {
    std::int64_t done = 0;
    std::int64_t total = 0;  // steps that count (not dropped)
    std::int64_t ideas = 0;
    std::int64_t problems = 0;

    static PlanCount of(const std::vector<PlanItem>& items);
    // Counts one more item.
    void add(const PlanItem& item);

    // "7 of 12 done".
    std::string progressText() const;
    // "7 of 12".
    std::string shortText() const;
    // Done over total, 0 without steps, at most 1.
    double fraction() const;
    // Done times 100 over total in whole numbers, cut, at most 100 (0 without steps), and "%".
    std::string percentText() const;

    // The four counts from a record's own object; each is 0 when missing or not a whole number.
    static PlanCount read(const platform::json::Obj& o);
    bool operator==(const PlanCount&) const = default;
};

struct PartProgress {
    std::string id;
    std::string name;  // the id when the hub gives none
    PlanCount count;

    static PartProgress read(const platform::json::Obj& o);
    bool operator==(const PartProgress&) const = default;
};

// A row of "plan.overview".
struct ProjectProgress {
    std::string project;
    PlanCount count;
    std::vector<PartProgress> parts;
    std::int64_t archived = 0;
    std::optional<std::string> next;  // the next step's title
    std::int64_t blocked = 0;
    std::optional<std::string> blockedReason;

    const std::string& id() const { return project; }
    static ProjectProgress read(const platform::json::Obj& o);
    bool operator==(const ProjectProgress&) const = default;
};

}  // namespace velto::kit
