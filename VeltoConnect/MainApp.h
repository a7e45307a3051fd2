#pragma once
// The companion app, found by its id through the workspace and opened without arguments or waiting.

#include <filesystem>
#include <optional>

#include "Platform/workspace/Workspace.h"

namespace velto::connect {

inline constexpr const char* mainAppID = "com.kestrelby.velto.mac";

std::optional<std::filesystem::path> mainAppURL(const platform::Workspace& workspace = platform::Workspace::shared());
// Does nothing when the app isn't there; a failure to open is only logged.
void openMainApp(platform::Workspace& workspace = platform::Workspace::shared());

}  // namespace velto::connect
