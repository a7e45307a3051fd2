/*
 * Finds the companion app and starts it; lookup and launch use the same workspace argument, and
 * the launch works from the path the lookup returned, so that path also supplies the name logged
 * on failure.
 */
#include "VeltoConnect/MainApp.h"

#include "Platform/log/Logger.h"

namespace velto::connect {

std::optional<std::filesystem::path> mainAppURL(const platform::Workspace& workspace) {
    return workspace.application(mainAppID);
}

void openMainApp(platform::Workspace& workspace) {
    auto app = mainAppURL(workspace);
    if (!app) return;
    if (!workspace.openApplication(*app))
        platform::Logger("Velto Connect", "login").error("Couldn't open Velto: %{public}s",
                                                         std::string("no program could start ") + app->filename().string());
}

}  // namespace velto::connect
