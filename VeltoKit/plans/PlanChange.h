#pragma once
// One edit of a plan item, sent with "plan.update". Four fields can also be cleared on the hub: for them
// keeping (the key left out) and clearing (JSON null) are different things.

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/Blocked.h"
#include "VeltoKit/plans/PlanKind.h"

namespace velto::kit {

struct PlanChange {
    // Outer none: unchanged; inner none: cleared.
    std::optional<std::optional<std::string>> part;
    std::optional<PlanKind> kind;
    std::optional<std::string> title;
    std::optional<std::optional<std::string>> note;
    std::optional<PlanState> state;
    std::optional<std::optional<std::string>> owner;
    std::optional<std::int64_t> position;
    std::optional<std::optional<BlockedChange>> blocked;

    // Writes the change's own keys, in field order, into `out`.
    void write(platform::json::Ordered& out) const;
    bool operator==(const PlanChange&) const = default;
};

}  // namespace velto::kit
