/*
 * Gathers what the application needs into one ConnectEnvironment: the caller's loop, clock and
 * pool, the shared workspace and clipboard, and folders and a test flag worked out from one copy
 * of the process's environment.
 */
#include "VeltoConnect/ConnectEnvironment.h"

#include "VeltoConnect/ConnectDesktop.h"
#include "VeltoConnect/ConnectFileBytes.h"
#include "VeltoConnect/HomeSetup.h"

namespace velto::connect {

ConnectEnvironment ConnectEnvironment::ofProcess(platform::MainLoop& loop, platform::Clock& clock,
                                                 platform::BackgroundPool& pool,
                                                 const std::optional<std::filesystem::path>& resources) {
    auto env = platform::processEnvironment();
    std::error_code ec;
    auto temporary = std::filesystem::temp_directory_path(ec);
    // The lookup fails when, for instance, TMPDIR names a folder that doesn't exist; the error
    // code keeps that from throwing.
    if (ec) temporary = "/tmp";
    // Values are matched by position, so their order must follow ConnectEnvironment's own.
    ConnectEnvironment out{loop,
                           clock,
                           pool,
                           platform::Workspace::shared(),
                           platform::Clipboard::general(),
                           env,
                           connectFolder(env),
                           temporary / "velto-connect-steps",
                           homeFolderURL(env),
                           setupToolURL(resources),
                           ConnectDesktop::testDesktopIn(env),
                           SignInHosts()};
    return out;
}

}  // namespace velto::connect
