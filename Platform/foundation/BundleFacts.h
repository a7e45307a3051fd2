#pragma once
// What the platform's bundle objects tell about an application folder: its information list
// ("Contents/Info.plist") with the identifier and version, where the running program's bundle is, and
// the path of another process's program.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/PropertyList.h"

namespace velto::platform {

struct BundleFacts {
    // The bundle's path, as given.
    std::string path;
    // The information list; an empty dictionary when it is missing or can't be read.
    PropertyList info;

    // Reads "Contents/Info.plist" inside the folder. Never fails: a folder that is no bundle has no facts.
    static BundleFacts at(const std::filesystem::path& bundle);

    // "CFBundleIdentifier" and "CFBundleVersion", when they are text.
    std::optional<std::string> identifier() const { return info.text("CFBundleIdentifier"); }
    std::optional<std::string> version() const { return info.text("CFBundleVersion"); }
};

// The key of the information list that stands in for the code signature's team identifier here.
inline constexpr const char* teamIdentifierKey = "VeltoTeamIdentifier";
// The signing team of the bundle at a path: the information list's team key, when it is text.
std::optional<std::string> teamIdentifierFromInfo(const std::string& bundlePath);

// The bundle that holds an executable: "X.app" for "X.app/Contents/MacOS/program" (an extension's "X.appex"
// likewise), else the executable's own folder (as for a program outside any bundle).
std::filesystem::path bundlePathOf(const std::filesystem::path& executable);
// This process's bundle, from its executable's path with symbolic links resolved.
std::filesystem::path mainBundlePath();
// The folder of a bundle's resources, "Contents/Resources", when it is there.
std::optional<std::filesystem::path> resourcesPath(const std::filesystem::path& bundle);

// The path of the program file a running process runs (its /proc link); a file replaced or removed since
// it started is named by the path it had. Nothing when it can't be read.
std::optional<std::filesystem::path> programFileOf(pid_t pid);
// The same, read as UTF-8 with invalid sequences replaced.
std::optional<std::string> executablePath(pid_t pid);

}  // namespace velto::platform
