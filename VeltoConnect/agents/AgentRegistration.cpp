/*
 * Decides whether this copy of the application may register its agents as user units, registers
 * them and reports a state for each. registerAgents() is the main path: reasonNotToRegister()
 * collects identity, labels and environment for refusalReason(), then each agent is checked and,
 * where needed, registered through an AgentService. The bundle, folders, environment and systemctl
 * runner come from AgentsSetup, which forThisProcess() fills from the running process.
 * hasOldAgentFile() stands apart and looks for a leftover unit under an older label.
 */
#include "VeltoConnect/agents/AgentRegistration.h"

#include <unistd.h>

#include <asio/awaitable.hpp>

#include "Platform/foundation/BundleFacts.h"
#include "Platform/foundation/Text.h"
#include "VeltoConnect/agents/Systemctl.h"
#include "VeltoKit/foundation/VeltoPlaces.h"

namespace velto::connect {

namespace fs = std::filesystem;
using platform::ServiceStatus;

namespace {

constexpr const char* testVariablePrefix = "VELTO_";
constexpr const char* applicationsCopy = "/Applications/Velto Connect.app";

}  // namespace

AgentsSetup AgentsSetup::forThisProcess() {
    platform::Environment environment = platform::processEnvironment();
    AgentsSetup setup;
    setup.bundle = platform::mainBundlePath();
    setup.home = platform::homeFolder(environment).string();
    setup.systemctl = systemctlRunner(usualSystemctl, environment);
    setup.unitFolder = platform::userUnitFolder(environment);
    // Moved last, because the lines above still read the environment.
    setup.environment = std::move(environment);
    setup.teamOfBundle = platform::teamIdentifierFromInfo;
    setup.processPath = platform::executablePath;
    setup.exists = [](const std::string& path) {
        // With the error code, a path that can't be examined counts as absent instead of throwing.
        std::error_code ec;
        return fs::exists(path, ec);
    };
    return setup;
}

AgentRegistration::AgentRegistration(AgentsSetup setup) : setup_(std::move(setup)) {}

ConnectIdentity AgentRegistration::identity() {
    // Looked up on the first call and kept for later ones.
    if (!team_) team_ = teamIdentifier(setup_.bundle.string());
    return ConnectIdentity::of(setup_.bundle, *team_);
}

std::optional<std::string> AgentRegistration::teamIdentifier(const std::string& bundlePath) const {
    return setup_.teamOfBundle ? setup_.teamOfBundle(bundlePath) : std::nullopt;
}

platform::Logger AgentRegistration::log() {
    auto id = platform::BundleFacts::at(setup_.bundle).identifier();
    // A missing id and an empty one are treated alike, here and in agentPlistName(), so the log
    // and the job files fall back to the same name.
    return platform::Logger(id && !id->empty() ? *id : missingBundleID, "login");
}

std::string AgentRegistration::agentPlistName(ConnectAgent agent) {
    auto id = platform::BundleFacts::at(setup_.bundle).identifier();
    return (id && !id->empty() ? *id : std::string(missingBundleID)) + "." + std::string(agentName(agent)) + ".plist";
}

platform::AgentService AgentRegistration::service(ConnectAgent agent) {
    return platform::AgentService(agentPlistName(agent), {setup_.bundle, setup_.unitFolder, setup_.systemctl});
}

std::optional<platform::PropertyList> AgentRegistration::bundledJob(ConnectAgent agent) {
    return platform::readAgentJob(service(agent).plistPath());
}

AgentLabels AgentRegistration::bundledAgentLabels() {
    AgentLabels labels;
    for (ConnectAgent agent : allAgents) {
        auto job = bundledJob(agent);
        // An agent whose job can't be read still gets a label, made from the bundle id and its
        // name, so the refusal check has one for each agent.
        labels[agent] = job ? *job->text("Label") : identity().bundleID + "." + std::string(agentName(agent));
    }
    return labels;
}

// The name is the argument after the program, so at least two are needed. One argument that isn't
// a string makes the whole job count as nameless, even though just the second is used.
std::optional<std::string> AgentRegistration::agentNameInJob(const platform::PropertyList& job) {
    const platform::PropertyList* arguments = job.find("ProgramArguments");
    if (!arguments || !arguments->array() || arguments->array()->size() < 2) return std::nullopt;
    for (const auto& a : *arguments->array())
        if (!a.string()) return std::nullopt;
    const std::string& name = *(*arguments->array())[1].string();
    if (name.empty()) return std::nullopt;
    // Letters a to z and dashes leave no room for a slash or a dot, so when agentProgram() joins
    // the name to the scripts folder the result stays inside it; "../x" is refused.
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || c == '-')) return std::nullopt;
    return name;
}

fs::path AgentRegistration::agentsFolder() const {
    return kit::VeltoPlaces::here(setup_.home, setup_.environment, setup_.exists).agentScripts();
}

// Follows the chain from the bundled job to the name in it to the file in the scripts folder; a
// break at any point gives nothing, which registerAgents() reports as notInstalled.
std::optional<fs::path> AgentRegistration::agentProgram(ConnectAgent agent) {
    auto job = bundledJob(agent);
    if (!job) return std::nullopt;
    auto name = agentNameInJob(*job);
    if (!name) return std::nullopt;
    const fs::path program = agentsFolder() / *name;
    std::error_code ec;
    // Links are followed, so a link to an executable file passes, while a folder or a file without
    // execute permission doesn't.
    if (!fs::is_regular_file(program, ec) || ::access(program.c_str(), X_OK) != 0) return std::nullopt;
    return program;
}

// Returns the reason for refusing, or nothing when registering is allowed. It works from its
// arguments alone, and the first matching reason is the one reported.
std::optional<std::string> AgentRegistration::refusalReason(std::string_view bundleID, std::string_view bundlePath,
                                                            const std::vector<std::string>& labels, bool debug,
                                                            const platform::Environment& environment,
                                                            std::string_view home) {
    // The environment's names come sorted.
    for (const auto& [name, value] : environment)
        if (name.starts_with(testVariablePrefix)) return name + " is set, so this is a test or development run";

    // A copy with another id may register from anywhere, and as a Debug build, unless its job
    // files carry the default id's helper or runner label: its units would then take the names of
    // the real application's. The build and location checks below concern the default id alone.
    if (bundleID != defaultBundleID) {
        const std::string helper = std::string(defaultBundleID) + ".helper";
        const std::string runner = std::string(defaultBundleID) + ".runner";
        for (const std::string& label : labels)
            if (label == helper || label == runner)
                return "its job files use the real labels but its id is " + std::string(bundleID);
        return std::nullopt;
    }
    if (debug) return "this is a Debug build";

    const std::string inHome = withoutTrailingSlashes(home) + "/Applications/" + "Velto Connect.app";
    // Both sides are compared as cleaned text: "/Applications/./Velto Connect.app/" becomes
    // "/Applications/Velto Connect.app" and matches. Links are not resolved, so a linked location
    // is judged by the path as given.
    const std::string compared = withoutTrailingSlashes(fs::path(bundlePath).lexically_normal().string());
    if (compared == applicationsCopy || compared == inHome) return std::nullopt;
    return "it runs from " + compared + ", not from Applications";
}

std::optional<std::string> AgentRegistration::reasonNotToRegister() {
    const ConnectIdentity me = identity();
    std::vector<std::string> labels;
    for (const auto& [agent, label] : bundledAgentLabels()) labels.push_back(label);
    return refusalReason(me.bundleID, me.bundlePath, labels, setup_.debug, setup_.environment, setup_.home);
}

asio::awaitable<AgentStates> AgentRegistration::registerAgents() {
    // Worked out once, as it holds for each agent alike, but applied late in the loop: a copy that
    // may not register still reports agents that are already on or waiting for approval.
    const auto reason = reasonNotToRegister();
    const platform::Logger logger = log();
    AgentStates states;
    for (ConnectAgent agent : allAgents) {
        const platform::AgentService agentService = service(agent);
        const std::string name(agentName(agent));
        const ServiceStatus status = co_await agentService.status();
        if (status == ServiceStatus::enabled) {
            states[agent] = AgentState::on;
            continue;
        }
        if (status == ServiceStatus::requiresApproval) {
            states[agent] = AgentState::needsApproval;
            continue;
        }
        if (status == ServiceStatus::other) {
            states[agent] = AgentState::failed;
            continue;
        }
        // Tested before the refusal, so a missing program shows as notInstalled even in a copy
        // that wouldn't register it.
        if (!agentProgram(agent)) {
            states[agent] = AgentState::notInstalled;
            continue;
        }
        if (reason) {
            logger.notice("Not registering the %{public}s agent: %{public}s", name, *reason);
            states[agent] = AgentState::off;
            continue;
        }
        const auto registered = co_await agentService.registerService();
        // Asked again after success and failure alike. Success doesn't tell whether the agent is
        // enabled or still needs approval, and a failed attempt may have left it waiting for
        // approval, which then outranks the error.
        const ServiceStatus after = co_await agentService.status();
        if (registered) {
            states[agent] = after == ServiceStatus::enabled            ? AgentState::on
                            : after == ServiceStatus::requiresApproval ? AgentState::needsApproval
                                                                       : AgentState::off;
            logger.notice("Registered the %{public}s agent: status %{public}ld", name, static_cast<long>(after));
        } else {
            // A missing service manager is recognised by its message text, so the comparison
            // depends on the service returning exactly that constant.
            states[agent] = after == ServiceStatus::requiresApproval                         ? AgentState::needsApproval
                            : registered.error().message == platform::noServiceManagerReason ? AgentState::noServiceManager
                                                                                             : AgentState::failed;
            logger.error("Couldn't register the %{public}s agent: %{public}s", name, registered.error().message);
        }
    }
    co_return states;
}

asio::awaitable<bool> AgentRegistration::hasOldAgentFile() {
    std::error_code ec;
    const fs::path old = setup_.unitFolder / (std::string(oldAgentLabel) + ".service");
    // Looks at the entry itself without following it, so a link whose target is gone still counts
    // as a file. systemctl is asked just when there is an entry.
    if (!fs::exists(fs::symlink_status(old, ec))) co_return false;
    const std::set<std::string> disabled = co_await disabledJobLabels();
    // A unit that is disabled or masked no longer starts by itself, so its file doesn't count as
    // an old agent.
    co_return !disabled.contains(oldAgentLabel);
}

asio::awaitable<std::set<std::string>> AgentRegistration::disabledJobLabels() {
    std::vector<std::string> list{"list-unit-files", "--state=disabled,masked"};
    auto listing = setup_.systemctl(std::move(list), platform::systemctlQuickLimit);
    // The exit status isn't examined; a failed call with empty output gives an empty set, and no
    // unit then counts as disabled.
    const platform::SystemctlAnswer answer = co_await std::move(listing);
    co_return disabledLabels(answer.output);
}

// Reads the listing line by line, with the unit in the first column and its state in the second:
// "x.service disabled enabled" yields "x". The heading and the closing count drop out because
// their first word doesn't end in ".service".
std::set<std::string> AgentRegistration::disabledLabels(std::string_view text) {
    constexpr std::string_view suffix = ".service";
    std::set<std::string> out;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto w = platform::splitAtAscii(text.substr(0, end), platform::spacesAndTabs);
        // When no newline is left the rest becomes empty, which ends the loop after the last line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The length test also drops a bare ".service", which would leave an empty label.
        if (w.size() < 2 || w[0].size() <= suffix.size() || !w[0].ends_with(suffix)) continue;
        if (w[1] == "disabled" || w[1] == "masked" || w[1] == "masked-runtime")
            out.insert(std::string(w[0].substr(0, w[0].size() - suffix.size())));
    }
    return out;
}

}  // namespace velto::connect
