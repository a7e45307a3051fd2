/*
 * Carries out the single steps of an agent's repair and hands them out as a JobTools of callbacks.
 * launchJob() is the reading side: it starts from systemctl's answer and adds what the unit file,
 * the running process and the application bundles tell. bootOut(), switchOff() and
 * registerAgentAgain() make the changes. File and bundle reads go to the pool, and the coroutine
 * continues with their result.
 */
#include "VeltoConnect/agents/AgentJobs.h"

#include <algorithm>

#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/BundleFacts.h"
#include "Platform/services/AgentUnit.h"

namespace velto::connect {

using platform::ServiceStatus;

namespace {

// Far more than any unit this application writes; a larger file is read as naming no application.
constexpr std::size_t unitFileLimit = 1u << 20;

}  // namespace

AgentJobs::AgentJobs(AgentRegistration& agents, platform::Clock& clock, platform::BackgroundPool& pool)
    : agents_(agents), clock_(clock), pool_(pool) {}

asio::awaitable<LaunchJob> AgentJobs::launchJob(std::string label) {
    const auto unit = platform::unitName(label);
    // Empty output and status -1 go through the same parser as a real answer, so the caller gets
    // an ordinary job that still carries its label.
    if (!unit) co_return LaunchJob::fromShow(std::move(label), "", -1);
    // The "--" ends the options, so a unit name beginning with a dash isn't read as one.
    std::vector<std::string> show{"show", "-p", LaunchJob::shownProperties, "--", *unit};
    auto showing = agents_.setup().systemctl(std::move(show), platform::systemctlLimit);
    const platform::SystemctlAnswer answer = co_await std::move(showing);
    LaunchJob job = LaunchJob::fromShow(std::move(label), answer.output, answer.status);
    if (auto file = job.loaded ? LaunchJob::unitFile(answer.output) : std::nullopt) {
        // Who registered it is written in the unit itself; the service manager doesn't keep it.
        auto reading = pool_.run([file = std::move(*file)] { return platform::readFile(file, unitFileLimit); });
        // A failed read isn't an error for the job; the parent fields just stay as fromShow() left
        // them.
        if (const std::optional<std::string> text = co_await std::move(reading)) {
            platform::UnitParent parent = platform::unitParent(*text);
            job.parentIdentifier = std::move(parent.identifier);
            job.parentVersion = std::move(parent.version);
        }
    }
    if (job.pid && agents_.setup().processPath) job.runningFrom = agents_.setup().processPath(static_cast<pid_t>(*job.pid));
    // The running program and the one named in the unit can lie in different copies of the
    // application, for instance when the unit changed after the start, so both are looked up.
    std::vector<std::optional<std::string>> paths{job.runningFrom, job.program};
    auto reading = copyFacts(std::move(paths));
    job.copies = co_await std::move(reading);
    co_return job;
}

asio::awaitable<std::map<std::string, CopyFacts>> AgentJobs::copyFacts(std::vector<std::optional<std::string>> paths) {
    std::vector<std::string> bundles;
    for (const auto& path : paths) {
        if (!path) continue;
        auto app = appBundle(*path);
        // Two paths inside the same bundle are the common case; the bundle is then read once and
        // gives one entry.
        if (app && std::find(bundles.begin(), bundles.end(), *app) == bundles.end()) bundles.push_back(*app);
    }
    if (bundles.empty()) co_return std::map<std::string, CopyFacts>{};
    auto teamOf = agents_.setup().teamOfBundle;
    // The work owns its list and its team function, so the pool thread doesn't touch this object
    // or the setup.
    auto read = [bundles = std::move(bundles), teamOf = std::move(teamOf)] {
        std::map<std::string, CopyFacts> out;
        for (const std::string& app : bundles)
            out[app] = CopyFacts{app, platform::BundleFacts::at(app).identifier(), teamOf ? teamOf(app) : std::nullopt};
        return out;
    };
    auto reading = pool_.run(std::move(read));
    co_return co_await std::move(reading);
}

// The order matters: stopping a unit can itself leave it in the failed state, so the reset comes
// after the stop.
asio::awaitable<void> AgentJobs::bootOut(std::string label) {
    const auto unit = platform::unitName(label);
    if (!unit) co_return;
    std::vector<std::string> disable{"disable", "--now", "--", *unit};
    auto disabling = agents_.setup().systemctl(std::move(disable), platform::systemctlLimit);
    co_await std::move(disabling);
    std::vector<std::string> reset{"reset-failed", "--", *unit};
    auto resetting = agents_.setup().systemctl(std::move(reset), platform::systemctlLimit);
    co_await std::move(resetting);
}

asio::awaitable<platform::Result<platform::Done>> AgentJobs::unregisterAgent(ConnectAgent agent) {
    // The service is a local of the coroutine, so it lives until the awaited call has finished
    // with it.
    const platform::AgentService service = agents_.service(agent);
    co_return co_await service.unregisterService();
}

asio::awaitable<void> AgentJobs::switchOff(ConnectAgent agent) {
    // The repair pass reads the job back after each step, so the answer itself is not needed here.
    (void)co_await unregisterAgent(agent);
}

asio::awaitable<bool> AgentJobs::registerAgentAgain(ConnectAgent agent) {
    const platform::AgentService service = agents_.service(agent);
    const auto registered = co_await service.registerService();
    if (!registered) {
        agents_.log().error("Couldn't register the %{public}s agent again: %{public}s", agentName(agent),
                            registered.error().message);
        co_return false;
    }
    // A successful registration isn't enough by itself; the status is read back, and anything
    // other than enabled or waiting for approval gives false.
    const ServiceStatus status = co_await service.status();
    co_return status == ServiceStatus::enabled || status == ServiceStatus::requiresApproval;
}

asio::awaitable<void> AgentJobs::pause(double seconds) { co_await clock_.sleep(platform::Duration(seconds)); }

JobTools AgentJobs::tools() {
    // The callbacks fill JobTools by position, so their order must follow its fields. They capture
    // this object, which has to outlive the JobTools and the operations started through it.
    return JobTools{
        [this](std::string label) { return launchJob(std::move(label)); },
        [this](std::string label) { return bootOut(std::move(label)); },
        [this](ConnectAgent agent) { return switchOff(agent); },
        [this](ConnectAgent agent) { return registerAgentAgain(agent); },
        [this](double seconds) { return pause(seconds); },
    };
}

}  // namespace velto::connect
