#pragma once
// The job operations the repair pass is given: reading an agent's job back from the service manager with
// the running program's path and the facts of the application copies it lies in, booting a job out,
// unregistering an agent, registering it again, and pausing on the application's clock.
// Main loop only; the service manager is asked on the background pool.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/dispatch/Awaitable.h"
#include "Platform/foundation/Result.h"
#include "VeltoConnect/agents/AgentRegistration.h"
#include "VeltoConnect/agents/HealPlan.h"
#include "VeltoConnect/agents/LaunchJob.h"

namespace velto::platform {
class BackgroundPool;
class Clock;
}  // namespace velto::platform

namespace velto::connect {

class AgentJobs {
public:
    // All three must outlive the operations started here.
    AgentJobs(AgentRegistration& agents, platform::Clock& clock, platform::BackgroundPool& pool);

    // `show` of the label's unit (8 s), with the running program's path and its copies. A label that names
    // no unit reads as a job that isn't loaded, without running systemctl.
    platform::Awaitable<LaunchJob> launchJob(std::string label);
    // The application bundles of the paths present, each once, with their identifier and team, read off the
    // main loop.
    platform::Awaitable<std::map<std::string, CopyFacts>> copyFacts(std::vector<std::optional<std::string>> paths);
    // Stops and disables the label's unit and clears its failed state; the answers aren't looked at.
    platform::Awaitable<void> bootOut(std::string label);
    platform::Awaitable<platform::Result<platform::Done>> unregisterAgent(ConnectAgent agent);
    // True when the agent is then enabled or waiting for approval; a failure is logged.
    platform::Awaitable<bool> registerAgentAgain(ConnectAgent agent);
    platform::Awaitable<void> pause(double seconds);

    // The five operations as the application hands them to a repair (switching off drops its error).
    JobTools tools();

private:
    platform::Awaitable<void> switchOff(ConnectAgent agent);

    AgentRegistration& agents_;
    platform::Clock& clock_;
    platform::BackgroundPool& pool_;
};

}  // namespace velto::connect
