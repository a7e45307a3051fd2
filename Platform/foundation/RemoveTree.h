#pragma once
// Removing a folder and everything in it, however deep, with two descriptors open at most: folders are
// moved up beside the top before they are emptied, so no path ever gets longer than two names.

#include <filesystem>
#include <system_error>

namespace velto::platform {

// Removes `path` (a file, a link or a folder tree); links are removed, never followed. True when nothing
// is left there, also when nothing was; otherwise `ec` says the first failure and what could go is gone.
bool removeTree(const std::filesystem::path& path, std::error_code& ec);

}  // namespace velto::platform
