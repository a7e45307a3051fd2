/*
 * Gathers what the models of the running process are made with. The folders, the test switch and
 * the environment kept for children come from one copy of the process environment, so they agree
 * with each other. The loop, clock and pool are held by reference and have to outlive the result.
 */
#include "VeltoConnect/app/ConnectEnvironment.h"

#include "Platform/foundation/PrivateFolder.h"
#include "VeltoConnect/agents/AgentRegistration.h"

#include "VeltoConnect/connect/ConnectDesktop.h"
#include "VeltoConnect/connect/ConnectFileBytes.h"
#include "VeltoConnect/home/HomeSetup.h"
#include "VeltoConnect/providers/TerminalScript.h"
#include "VeltoKit/foundation/VeltoPlaces.h"

namespace velto::connect {

ConnectEnvironment ConnectEnvironment::ofProcess(platform::MainLoop& loop, platform::Clock& clock,
                                                 platform::BackgroundPool& pool,
                                                 const std::optional<std::filesystem::path>& resources) {
    auto env = platform::processEnvironment();
    platform::Workspace::shared().answerOn(loop);
    // Without a private runtime folder the steps have nowhere safe to go, and can't be started.
    auto runtime = platform::runtimeFolder(env);
    // The values stand in the order of the struct's fields, so a field added in the middle needs
    // its value at the same place. readFolder comes last and is left out, which keeps its default,
    // ConnectFileBytes::read.
    ConnectEnvironment out{loop,
                           clock,
                           pool,
                           platform::Workspace::shared(),
                           platform::Clipboard::general(),
                           env,
                           kit::connectFolder(env),
                           runtime ? *runtime / "velto-connect-steps" : std::filesystem::path(),
                           homeFolderURL(env),
                           setupToolURL(resources),
                           ConnectDesktop::testDesktopIn(env),
                           SignInHosts(),
                           [](const SetupStep& step, const std::filesystem::path& finished) {
                               return connect::terminalScript(step, finished);
                           },
                           std::make_shared<AgentRegistration>(AgentsSetup::forThisProcess())};
    return out;
}

}  // namespace velto::connect
