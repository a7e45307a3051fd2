#pragma once
// Keeping the hub's agents registered: each agent's property list in the bundle becomes a user unit
// (Platform/services), unless this copy of the application must keep its hands off them. The rule for
// that refusal, the agents' labels and programs, this copy's identity, the older installer's agent and
// the list of jobs the user switched off live here too. Main loop only.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/dispatch/Awaitable.h"
#include "Platform/foundation/Environment.h"
#include "Platform/foundation/PropertyList.h"
#include "Platform/log/Logger.h"
#include "Platform/services/AgentService.h"
#include "VeltoConnect/agents/ConnectAgent.h"
#include "VeltoConnect/agents/ConnectIdentity.h"

namespace velto::connect {

#ifdef NDEBUG
inline constexpr bool debugBuild = false;
#else
inline constexpr bool debugBuild = true;
#endif

// What the agents' code reads of the system, so that tests can give their own.
struct AgentsSetup {
    // This application's bundle, as given (symbolic links not resolved).
    std::filesystem::path bundle;
    // The user's home folder path.
    std::string home;
    platform::Environment environment;
    bool debug = debugBuild;
    platform::SystemctlRun systemctl;
    std::filesystem::path unitFolder;
    // The signing team of a bundle path.
    std::function<std::optional<std::string>(const std::string& bundlePath)> teamOfBundle;
    // The executable path of a running process.
    std::function<std::optional<std::string>(pid_t pid)> processPath;
    // The file-exists test of the places rule.
    std::function<bool(const std::string& path)> exists;

    // This process: its bundle, home folder and environment, and the system's systemctl.
    static AgentsSetup forThisProcess();
};

class AgentRegistration {
public:
    static constexpr const char* defaultBundleID = "com.kestrelby.velto.connect";
    // Names property lists and the log's subsystem when the bundle has no identifier.
    static constexpr const char* missingBundleID = "Velto Connect";
    // The older installer's agent, whatever this copy's identifier.
    static constexpr const char* oldAgentLabel = "com.kestrelby.velto.connect";

    explicit AgentRegistration(AgentsSetup setup);

    // Registers every agent that is neither registered nor waiting for approval and reports each state.
    // Never fails; a refusal stops only new registrations.
    platform::Awaitable<AgentStates> registerAgents();

    // Why this copy must not register, repair or boot out the agents; none when it may.
    std::optional<std::string> reasonNotToRegister();
    static std::optional<std::string> refusalReason(std::string_view bundleID, std::string_view bundlePath,
                                                    const std::vector<std::string>& labels, bool debug,
                                                    const platform::Environment& environment, std::string_view home);

    // Each agent's label from its property list, or the identifier, "." and the name when unreadable.
    AgentLabels bundledAgentLabels();
    std::string agentPlistName(ConnectAgent agent);
    // The agent's program in the agents folder, when its property list names one and it is executable.
    std::optional<std::filesystem::path> agentProgram(ConnectAgent agent);
    std::filesystem::path agentsFolder() const;
    // The agent a job starts: the second of "ProgramArguments", of "a" to "z" and "-" only.
    static std::optional<std::string> agentNameInJob(const platform::PropertyList& job);

    // This copy's facts; the team is read once.
    ConnectIdentity identity();
    std::optional<std::string> teamIdentifier(const std::string& bundlePath) const;

    // The older installer's unit is there and not switched off.
    platform::Awaitable<bool> hasOldAgentFile();
    // The labels of the user's disabled or masked units.
    platform::Awaitable<std::set<std::string>> disabledJobLabels();
    // The labels of the ".service" units listed as disabled or masked by `list-unit-files`.
    static std::set<std::string> disabledLabels(std::string_view text);

    platform::AgentService service(ConnectAgent agent);
    const AgentsSetup& setup() const { return setup_; }
    // The application's log: the bundle identifier (else "Velto Connect"), category "login".
    platform::Logger log();

private:
    std::optional<platform::PropertyList> bundledJob(ConnectAgent agent);

    AgentsSetup setup_;
    std::optional<std::optional<std::string>> team_;
};

}  // namespace velto::connect
