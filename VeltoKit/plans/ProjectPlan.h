#pragma once
// A project's plan as "plan.read" answers it: its parts and items; and a step finished lately, a row of
// "plan.done".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/plans/PlanItem.h"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace velto::kit {

struct DoneDayGroup;

// A named part of a project, which items may belong to.
struct ProjectPart {
    std::string id;
    std::string name;

    static ProjectPart read(const platform::json::Obj& o);
    // "id", then "name".
    platform::json::Ordered toJson() const;
    bool operator==(const ProjectPart&) const = default;
};

struct ProjectPlan {
    std::string project;
    std::vector<ProjectPart> parts;
    std::vector<PlanItem> items;
    std::int64_t archivedCount = 0;

    bool isEmpty() const { return parts.empty() && items.empty(); }
    // "3 finished earlier"; none below 1.
    std::optional<std::string> earlierText() const;
    // Replaces the first item with the same id where it stands, else appends it.
    void put(PlanItem item);
    // The name of the first part with exactly this id, or none.
    std::optional<std::string> name(std::string_view partId) const;

    // Fails only when the reply isn't a JSON object.
    static ProjectPlan read(const platform::json::Obj& o);
    bool operator==(const ProjectPlan&) const = default;
};

struct DoneStep {
    std::string id;
    std::string project;
    std::string projectName;  // the project when the hub gives no name
    std::optional<std::string> part;
    std::optional<std::string> partName;  // the part when the hub gives no name
    std::string title;
    std::optional<platform::Date> doneAt;
    std::string updatedBy;

    // Where it belongs: the project's name, and " · " and the part's name when there is one.
    std::string place() const;
    // The steps by the day they were done, newest first: "Today", "Yesterday", the weekday within the
    // week, a short date before that, and "Earlier" for steps without a time. Days are the calendar's,
    // in its time zone and locale. (DoneDayGroup.h)
    static std::vector<DoneDayGroup> byDay(const std::vector<DoneStep>& steps, platform::Date now,
                                           const icu::Calendar& calendar);

    static DoneStep read(const platform::json::Obj& o);
    bool operator==(const DoneStep&) const = default;
};

}  // namespace velto::kit
