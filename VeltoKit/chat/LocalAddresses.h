#pragma once
// A chat screen working with a project on this computer: where a terminal for the project opens, where
// the hub keeps projects, the local web addresses a bot mentioned (to open in a browser), and what the
// user typed as a browser address. Pure functions over values, the file system and the hub's settings file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/Environment.h"
#include "Platform/net/Url.h"
#include "VeltoKit/foundation/Message.h"

namespace velto::kit {

// The project's folder inside the projects folder when it exists as a folder; `home` otherwise, also for a
// name that would lead out of the projects folder.
std::filesystem::path terminalFolder(const std::optional<std::string>& project,
                                     const std::optional<std::filesystem::path>& projectsFolder,
                                     const std::filesystem::path& home);

// Where the hub keeps projects, from its settings file ("projectsFolder", else "botFolder" + "Projects");
// none when the file doesn't read as a JSON object or names neither.
std::optional<std::filesystem::path> projectsFolder(const std::filesystem::path& home,
                                                    const platform::Environment& environment);
// The same rule over the settings file's text.
std::optional<std::filesystem::path> projectsFolderIn(std::string_view settings);
// The same, for this process's home and environment.
std::optional<std::filesystem::path> projectsFolder(const std::filesystem::path& home);

// The local web addresses in a text, in order, duplicates kept; a server on 0.0.0.0 is opened through
// localhost.
std::vector<platform::Url> localAddresses(std::string_view text);

// The last address of the newest of the `replies` newest bot replies that has any; none for a count
// below 1.
std::optional<platform::Url> localAddress(const std::vector<Message>& messages, std::int64_t replies);

// A typed address made openable: a bare port is one on localhost, local and numeric hosts go over
// http, other dotted hosts over https.
std::optional<platform::Url> browserAddress(std::string_view typed);

}  // namespace velto::kit
