#pragma once
// Folders only this user may touch, for files that decide what runs (scripts, locks, sockets). A folder
// counts only when lstat shows a real folder (no link), owned by this user, mode 0700.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "Platform/foundation/Environment.h"

namespace velto::platform {

bool isPrivateFolder(const std::filesystem::path& folder);

// Makes the folder (and missing parents) with mode 0700 when it is missing; true only when it is private
// afterwards. A folder that exists with other rights or another owner is left as it is and refused.
bool makeOwnPrivateFolder(const std::filesystem::path& folder);

// The users of a group, listed as its members or having it as their primary group; none when the group
// database can't tell them all.
using GroupUsers = std::function<std::optional<std::vector<uid_t>>(gid_t group)>;
// This computer's group database, read within bounds.
std::optional<std::vector<uid_t>> systemGroupUsers(gid_t group);

// What the runtime folder's fallback asks of the machine.
struct RuntimeLookups {
    GroupUsers groupUsers = systemGroupUsers;
    // The file of the machine's id, which a rename of the machine leaves as it is.
    std::filesystem::path machineId = "/etc/machine-id";
};

// XDG_RUNTIME_DIR when it is absolute and private; else "velto-run-<machine>" in the user's cache folder
// (XDG_CACHE_HOME, or ".cache" in the home folder), made private, when no one else can change the
// folders above it: each is owned by this user or root and writable by no one else, unless sticky or
// writable only by a group that holds no one but this user. <machine> is a key made from the machine's id
// (its name when it has none), so that a home shared between computers keeps one folder for each. None
// when neither is.
std::optional<std::filesystem::path> runtimeFolder(const Environment& env);
std::optional<std::filesystem::path> runtimeFolder(const Environment& env, const RuntimeLookups& lookups);

}  // namespace velto::platform
