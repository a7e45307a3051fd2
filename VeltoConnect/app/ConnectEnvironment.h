#pragma once
// What the application's models are made with: the loop and clock they run on, the process environment
// they read and hand to children, and the places and desktop services they use. The maker of the central
// model builds one; tests build one over a temp folder and fakes.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/Environment.h"
#include "Platform/workspace/Clipboard.h"
#include "Platform/workspace/Workspace.h"
#include "VeltoConnect/connect/ConnectFileBytes.h"
#include "VeltoConnect/providers/SetupStep.h"
#include "VeltoConnect/providers/SignInSessions.h"

namespace velto::connect {

class AgentRegistration;

struct ConnectEnvironment {
    platform::MainLoop& loop;
    platform::Clock& clock;
    platform::BackgroundPool& pool;
    platform::Workspace& workspace;
    platform::Clipboard& clipboard;
    // The process's environment: read for settings and switches, and handed to the programs run for the
    // providers.
    platform::Environment environment;
    // The connect folder.
    std::filesystem::path folder;
    // Where set-up step scripts and their markers go: "velto-connect-steps" in the private runtime folder.
    std::filesystem::path steps;
    // The user's home folder.
    std::filesystem::path home;
    // The set-up tool inside the bundle, when it carries one.
    std::optional<std::filesystem::path> setupTool;
    // VELTO_BOT_DESKTOP is "1": the test switches act.
    bool botDesktop = false;
    // The hosts whose sign-in pages the application opens.
    SignInHosts signInHosts;
    // The text of the script that runs a set-up step in a terminal and writes its exit status to the
    // marker; without one, such steps can't be started.
    std::function<std::string(const SetupStep& step, const std::filesystem::path& marker)> terminalScript;
    // The agents' registration; none when this run has no agents to keep (tests).
    std::shared_ptr<AgentRegistration> agents;
    // One read of the connect folder after the one given; a look runs it off the main loop.
    std::function<ConnectFileBytes(const std::filesystem::path& folder, const ConnectFileBytes& after)> readFolder =
        ConnectFileBytes::read;

    // This process's: its environment, the connect folder it names, the steps folder, and the set-up tool
    // under `resources`.
    static ConnectEnvironment ofProcess(platform::MainLoop& loop, platform::Clock& clock, platform::BackgroundPool& pool,
                                        const std::optional<std::filesystem::path>& resources);
};

}  // namespace velto::connect
