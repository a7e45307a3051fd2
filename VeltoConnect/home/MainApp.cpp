/*
 * Finds the companion app by its id through the workspace and opens it, either for the user or at
 * login. Both routes end in the same workspace call, with a callback that logs a failure; only the
 * user's route passes the answer on. The login route first weighs the facts it is given.
 */
#include "VeltoConnect/home/MainApp.h"

#include "VeltoConnect/log/AppLog.h"

namespace velto::connect {

namespace {

// The desktop says no more than that the launcher couldn't start.
std::string whyNotOpened(const std::filesystem::path& app) {
    return "no program could start " + app.filename().string();
}

// Logs a failure once, whether the launcher couldn't start or ended in failure.
platform::Workspace::Opened logged(bool atLogin, const std::filesystem::path& app, platform::Workspace::Opened told) {
    // The callback owns its copy of the path, because the caller's is a local that may be gone
    // when the answer comes.
    return [atLogin, app, told = std::move(told)](bool opened) {
        if (!opened && atLogin) appLog().error("Couldn't open Velto at login: %{public}s", whyNotOpened(app));
        else if (!opened) appLog().error("Couldn't open Velto: %{public}s", whyNotOpened(app));
        // Empty at login, where nobody waits for the answer.
        if (told) told(opened);
    };
}

}  // namespace

std::optional<std::filesystem::path> mainAppURL(const platform::Workspace& workspace) {
    return workspace.application(mainAppID);
}

void openMainApp(platform::Workspace& workspace, platform::Workspace::Opened told) {
    auto app = mainAppURL(workspace);
    if (!app) {
        if (told) told(false);
        return;
    }
    workspace.openApplication(*app, logged(false, *app, std::move(told)));
}

void openMainAppAtLogin(platform::Workspace& workspace) {
    auto app = mainAppURL(workspace);
    if (!app) return;
    workspace.openApplication(*app, logged(true, *app, {}));
}

bool openMainAppIfDueAtLogin(const AtLoginFacts& facts, platform::Workspace& workspace) {
    // The facts come first, so a test desktop or a missing install settles it without asking the
    // workspace.
    const bool open = !facts.testDesktop && !facts.reasonNotToRegister && facts.installed != HomeInstall::none &&
                      mainAppURL(workspace) && !workspace.isRunning(mainAppID);
    appLog().notice("At login: opening Velto %{bool,public}d", open);
    if (open) openMainAppAtLogin(workspace);
    return open;
}

}  // namespace velto::connect
