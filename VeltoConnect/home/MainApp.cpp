#include "VeltoConnect/home/MainApp.h"

#include "VeltoConnect/connect/AppLog.h"

namespace velto::connect {

namespace {

// The desktop says no more than that the launcher couldn't start.
std::string whyNotOpened(const std::filesystem::path& app) {
    return "no program could start " + app.filename().string();
}

}  // namespace

std::optional<std::filesystem::path> mainAppURL(const platform::Workspace& workspace) {
    return workspace.application(mainAppID);
}

void openMainApp(platform::Workspace& workspace) {
    auto app = mainAppURL(workspace);
    if (!app) return;
    if (!workspace.openApplication(*app)) appLog().error("Couldn't open Velto: %{public}s", whyNotOpened(*app));
}

void openMainAppAtLogin(platform::Workspace& workspace) {
    auto app = mainAppURL(workspace);
    if (!app) return;
    if (!workspace.openApplication(*app))
        appLog().error("Couldn't open Velto at login: %{public}s", whyNotOpened(*app));
}

bool openMainAppIfDueAtLogin(const AtLoginFacts& facts, platform::Workspace& workspace) {
    const bool open = !facts.testDesktop && !facts.reasonNotToRegister && facts.installed != HomeInstall::none &&
                      mainAppURL(workspace) && !workspace.isRunning(mainAppID);
    appLog().notice("At login: opening Velto %{bool,public}d", open);
    if (open) openMainAppAtLogin(workspace);
    return open;
}

}  // namespace velto::connect
