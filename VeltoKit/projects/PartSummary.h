#pragma once
// For each part of a project's plan: its counts, and how many chats are at work on it and how many of
// those wait for the user.

#include <cstdint>
#include <string>
#include <vector>

#include "VeltoKit/foundation/StatusWord.h"
#include "VeltoKit/plans/PlanCount.h"
#include "VeltoKit/plans/ProjectPlan.h"

namespace velto::kit {

struct ChatState;

struct PartSummary {
    ProjectPart part;
    PlanCount count;
    std::int64_t working = 0;  // chats at work on the part without an open question
    std::int64_t asking = 0;   // chats at work on the part with one

    const std::string& id() const { return part.id; }
    // needsYou when a chat asks, else resting without chats at work, else working.
    StatusWord status() const;
    bool operator==(const PartSummary&) const = default;
};

// One summary per part of the plan, in the plan's order. Chats count for the plan's project only, and
// items and chats of no part of the plan for none.
std::vector<PartSummary> partSummaries(const ProjectPlan& plan, const ChatState& chats);

}  // namespace velto::kit
