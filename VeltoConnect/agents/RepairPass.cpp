/*
 * Takes one repair from the first look at the jobs to its outcome. repairJobs() gives up with a
 * reason if this copy may not register; otherwise makePlan() combines the enabled services and the
 * jobs' problems into a HealPlan, which both heal() and the copy notice work from. The
 * AgentRegistration is held by reference across every wait, so it must outlive the pass.
 */
#include "VeltoConnect/agents/RepairPass.h"

#include <asio/awaitable.hpp>

namespace velto::connect {

namespace {

constexpr double firstPause = 10;
constexpr double missingPause = 20;

// The reference parameters stay valid across the waits because repairJobs() awaits each call while
// its own frame holds what they refer to.
asio::awaitable<HealPlan> makePlan(AgentRegistration& agents, const ConnectIdentity& identity, const AgentLabels& labels,
                                   const AgentSet& asked, const AgentSet& thisCopy, const JobTools& tools) {
    AgentSet enabled;
    for (ConnectAgent agent : allAgents) {
        const platform::AgentService service = agents.service(agent);
        const platform::ServiceStatus status = co_await service.status();
        if (status == platform::ServiceStatus::enabled) enabled.insert(agent);
    }
    auto reading = jobProblems(identity, labels, tools.read);
    const AgentProblems problems = co_await std::move(reading);
    co_return HealPlan(problems, labels, enabled, asked, thisCopy);
}

}  // namespace

asio::awaitable<RepairOutcome> repairJobs(AgentRegistration& agents, AgentSet asked, AgentSet thisCopy, JobTools tools) {
    if (auto reason = agents.reasonNotToRegister()) co_return RepairOutcome{std::nullopt, std::move(reason), std::nullopt};
    const ConnectIdentity identity = agents.identity();
    const AgentLabels labels = agents.bundledAgentLabels();
    if (asked.empty() && thisCopy.empty()) co_await tools.wait(firstPause);

    HealPlan plan = co_await makePlan(agents, identity, labels, asked, thisCopy, tools);
    if (plan.onlyMissing) {
        // A job that is only missing may still be on its way back after a login or an update.
        co_await tools.wait(missingPause);
        // The new plan replaces the first entirely, so heal() acts on the later reading. There is
        // no third look: a routine pass that finds only missing jobs reaches heal() after 10 + 20
        // = 30 s of pauses.
        plan = co_await makePlan(agents, identity, labels, asked, thisCopy, tools);
    }

    const platform::Logger log = agents.log();
    auto healing = heal(plan, identity, labels, tools, healWithin);
    std::optional<HealNote> note = co_await std::move(healing);
    if (note) log.notice("%{public}s %{public}s", note->sentence, note->details);
    // Comes from the plan made before healing, not from another reading of the jobs.
    std::optional<CopyNotice> notice = CopyNotice::of(plan, agents.setup().home);
    if (notice) log.notice("%{public}s %{public}s", notice->sentence, notice->details);
    co_return RepairOutcome{std::move(note), std::nullopt, std::move(notice)};
}

}  // namespace velto::connect
