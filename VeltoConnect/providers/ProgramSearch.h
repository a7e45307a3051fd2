#pragma once
// Where a provider's program is on this computer: the folders such programs are installed in, searched
// before the PATH the application was given, and the version number its "--version" prints.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/Environment.h"

namespace velto::connect {

// A provider id that may go into a path, a command or a profile: lower-case letters, digits and hyphens,
// starting with a letter. Other ids get no search, no check and no line.
bool isProgramName(std::string_view id);

// The names in a folder, or none when it can't be listed.
using FolderListing = std::function<std::optional<std::vector<std::string>>(const std::string& folder)>;
std::optional<std::vector<std::string>> listFolder(const std::string& folder);

// The folders to search, in order: VELTO_PROGRAM_PATH (after ~/.local/bin) when set, else the usual
// install folders, nvm's node versions newest first and PATH, each folder once.
std::vector<std::string> programFolders(const std::string& home, const platform::Environment& environment,
                                        const FolderListing& list = listFolder);

// The first executable file named `name` in the folders (links followed); none for an unsafe name.
std::optional<std::string> locateProgram(std::string_view name, const std::vector<std::string>& folders);

// The first run of digits with one or more ".digits" after it ("2.1.37"); none without one.
std::optional<std::string> versionNumber(std::string_view output);

}  // namespace velto::connect
