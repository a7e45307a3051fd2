#pragma once
// One check-and-repair pass over the agents' jobs: read them back, name the problems, re-register what
// is broken, and hand the panel a note, a question about another copy, or the reason this copy keeps
// its hands off.

#include <optional>
#include <string>

#include "Platform/dispatch/Awaitable.h"
#include "VeltoConnect/agents/AgentRegistration.h"
#include "VeltoConnect/agents/ConnectAgent.h"
#include "VeltoConnect/agents/HealPlan.h"

namespace velto::connect {

struct RepairOutcome {
    std::optional<HealNote> note;
    // Set alone when the pass did nothing because this copy must not touch the agents.
    std::optional<std::string> refusal;
    std::optional<CopyNotice> notice;

    bool operator==(const RepairOutcome&) const = default;
};

// Seconds of one-second pauses a heal run waits for re-registered jobs to come back.
inline constexpr double healWithin = 10;

// A routine check (both sets empty) first waits 10 s; when only missing jobs are found it waits 20 s and
// looks once more. Runs on the main loop; never fails.
platform::Awaitable<RepairOutcome> repairJobs(AgentRegistration& agents, AgentSet asked, AgentSet thisCopy, JobTools tools);

}  // namespace velto::connect
