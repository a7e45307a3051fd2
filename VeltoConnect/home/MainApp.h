#pragma once
// The companion app, found by its id through the workspace and opened without arguments or waiting:
// quietly at login, in the usual way when the user asks for it.

#include <filesystem>
#include <optional>
#include <string>

#include "Platform/workspace/Workspace.h"
#include "VeltoConnect/home/HomeSetup.h"

namespace velto::connect {

inline constexpr const char* mainAppID = "com.kestrelby.velto.mac";

std::optional<std::filesystem::path> mainAppURL(const platform::Workspace& workspace = platform::Workspace::shared());
// Both do nothing when the app isn't there; a failure to open is logged. `told` hears whether the
// desktop started it (false at once when the app isn't there).
void openMainApp(platform::Workspace& workspace = platform::Workspace::shared(), platform::Workspace::Opened told = {});
void openMainAppAtLogin(platform::Workspace& workspace = platform::Workspace::shared());

// What the launch at login decides on.
struct AtLoginFacts {
    bool testDesktop = false;
    // Why this copy must not register the agents; none when it may.
    std::optional<std::string> reasonNotToRegister;
    HomeInstall installed = HomeInstall::none;
};

// Opens the companion app at login when this copy may act, something of the hub is here, the app is
// installed and not already running; logs the decision first. True when it asked to open it.
bool openMainAppIfDueAtLogin(const AtLoginFacts& facts, platform::Workspace& workspace = platform::Workspace::shared());

}  // namespace velto::connect
