#pragma once
// Folders only this user may touch, for files that decide what runs (scripts, locks, sockets). A folder
// counts only when lstat shows a real folder (no link), owned by this user, mode 0700.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/Environment.h"

namespace velto::platform {

bool isPrivateFolder(const std::filesystem::path& folder);

// Makes the folder (and missing parents) with mode 0700 when it is missing; true only when it is private
// afterwards. A folder that exists with other rights or another owner is left as it is and refused.
bool makeOwnPrivateFolder(const std::filesystem::path& folder);

// The group and user database, read one entry at a time so that a look can stop at its first answer.
struct UserDatabase {
    // The names the group lists as its members; none when the group can't be read.
    std::function<std::optional<std::vector<std::string>>(gid_t group)> members;
    // The id of the user of that name; none when the database doesn't know the name or can't be read.
    std::function<std::optional<uid_t>(const std::string& name)> userId;
    // Hands every user's id and primary group to `each` until it answers false; false when the list
    // couldn't be read (to its end, or up to where `each` stopped).
    std::function<bool(const std::function<bool(uid_t user, gid_t group)>& each)> eachUser;
};
// This computer's database.
UserDatabase systemUserDatabase();

// What the runtime folder's fallback asks of the machine.
struct RuntimeLookups {
    UserDatabase users = systemUserDatabase();
    // A look at the user database ends after `scanTime` on this clock, or after 100,000 entries, so that a
    // directory service of many users can't hold up the start; the group is then taken to hold someone else.
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
    std::chrono::steady_clock::duration scanTime = std::chrono::seconds(2);
    // The files of the machine's id, which a rename of the machine leaves as it is, in the order they are
    // tried: systemd's, then the older place of D-Bus's.
    std::vector<std::filesystem::path> machineIds = {"/etc/machine-id", "/var/lib/dbus/machine-id"};
};

// XDG_RUNTIME_DIR when it is absolute and private; else "velto-run-<machine>" in the user's cache folder
// (XDG_CACHE_HOME, or ".cache" in the home folder), made private, when no one else can change the
// folders above it: each is owned by this user or root and writable by no one else, unless sticky or
// writable only by a group that holds no one but this user. <machine> is a key made from the machine's id
// (its name only when no file holds one), so that a home shared between computers keeps one folder
// for each. None when neither is.
std::optional<std::filesystem::path> runtimeFolder(const Environment& env);
std::optional<std::filesystem::path> runtimeFolder(const Environment& env, const RuntimeLookups& lookups);

}  // namespace velto::platform
