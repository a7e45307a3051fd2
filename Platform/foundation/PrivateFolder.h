#pragma once
// Folders only this user may touch, for files that decide what runs (scripts, locks, sockets). A folder
// counts only when lstat shows a real folder (no link), owned by this user, mode 0700.

#include <filesystem>
#include <optional>

#include "Platform/foundation/Environment.h"

namespace velto::platform {

bool isPrivateFolder(const std::filesystem::path& folder);

// Makes the folder (and missing parents) with mode 0700 when it is missing; true only when it is private
// afterwards. A folder that exists with other rights or another owner is left as it is and refused.
bool makeOwnPrivateFolder(const std::filesystem::path& folder);

// XDG_RUNTIME_DIR when it is absolute and private; else "velto-run-<machine>" in the user's cache folder
// (XDG_CACHE_HOME, or ".cache" in the home folder), made private, when no one else can change the
// folders above it. None when neither is.
std::optional<std::filesystem::path> runtimeFolder(const Environment& env);

}  // namespace velto::platform
