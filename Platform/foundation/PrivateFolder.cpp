#include "Platform/foundation/PrivateFolder.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/Hex.h"
#include "Platform/foundation/Sha256.h"
#include "Platform/foundation/Text.h"

namespace velto::platform {

namespace fs = std::filesystem;

namespace {

// A directory service may hold far more than a computer's own users: past these, the group is unknown.
constexpr std::size_t mostUsers = 100000;

// Whether anyone but this user belongs to the group. The first member or user found who isn't this user
// settles it, and so does a look that can't be finished within its bounds: the answer is then unknown,
// which counts as someone else.
bool holdsSomeoneElse(gid_t group, const RuntimeLookups& lookups) {
    const UserDatabase& users = lookups.users;
    if (!users.members || !users.userId || !users.eachUser || !lookups.now) return true;
    const uid_t me = ::geteuid();
    const auto until = lookups.now() + lookups.scanTime;
    std::size_t reads = 0;
    const auto withinBounds = [&] { return ++reads <= mostUsers && lookups.now() < until; };
    const auto members = users.members(group);
    if (!members) return true;
    for (const std::string& name : *members) {
        if (!withinBounds()) return true;
        // A member the user database doesn't know is someone else all the same.
        const auto id = users.userId(name);
        if (!id || *id != me) return true;
    }
    // Those whose primary group it is are members without being listed.
    bool someoneElse = false;
    const bool read = users.eachUser([&](uid_t user, gid_t primary) {
        if (!withinBounds() || (primary == group && user != me)) someoneElse = true;
        return !someoneElse;
    });
    return someoneElse || !read;
}

// A folder that only its group may write besides its owner, this user, whose group holds no one else: as
// each user's own group does under a umask of 002.
bool ownGroupOnly(const struct stat& st, const RuntimeLookups& lookups) {
    return st.st_uid == ::geteuid() && !holdsSomeoneElse(st.st_gid, lookups);
}

// No one but this user and root can rename, replace or empty the folder's entries, nor those of any
// folder above it: each is a folder owned by one of the two, writable by no one else unless sticky.
bool onlyOursAbove(const fs::path& folder, const RuntimeLookups& lookups) {
    std::error_code ec;
    const fs::path resolved = fs::canonical(folder, ec);
    if (ec) return false;
    for (fs::path at = resolved;; at = at.parent_path()) {
        struct stat st {};
        if (::stat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
        if (st.st_uid != ::geteuid() && st.st_uid != 0) return false;
        if ((st.st_mode & S_ISVTX) == 0) {
            if ((st.st_mode & S_IWOTH) != 0) return false;
            if ((st.st_mode & S_IWGRP) != 0 && !ownGroupOnly(st, lookups)) return false;
        }
        if (at == at.root_path()) return true;
    }
}

// This machine's name as a file name may hold it.
std::string machineName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "local";
    std::string out;
    for (const char* c = name; *c && out.size() < 32; ++c)
        out += (isAsciiLetterOrDigit(*c) || *c == '-' || *c == '.') ? *c : '_';
    return out.empty() || out == "." || out == ".." ? "local" : out;
}

// The machine's id that the file holds: 32 hexadecimal digits, with or without a line end.
std::optional<std::string> machineIdIn(const fs::path& idFile) {
    std::ifstream in(idFile);
    char text[40] = {};
    in.read(text, sizeof text);
    std::string id(text, static_cast<std::size_t>(in.gcount()));
    if (!id.empty() && id.back() == '\n') id.pop_back();
    const bool isId = id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) { return hexValue(c) >= 0; });
    if (!isId) return std::nullopt;
    return id;
}

// A key of this machine for a file name: a home shared by several machines keeps one runtime folder for
// each, as their own runtime folders would be. Made from the machine's id, which a rename of the machine
// leaves as it is, and hashed, as the id is meant to stay private; the machine's name only when no file
// holds an id, since a rename then leaves a second folder.
std::string machineKey(const std::vector<fs::path>& idFiles) {
    for (const fs::path& file : idFiles)
        if (const auto id = machineIdIn(file)) return sha256Hex("velto-run " + *id).substr(0, 32);
    return machineName();
}

// Makes the folder and those above it that are missing, each this user's alone whatever the umask: one the
// group may write would be refused as the runtime folder's parent.
void makeMissingPrivately(const fs::path& folder) {
    std::vector<fs::path> missing;
    struct stat st {};
    for (fs::path at = folder; !at.empty() && ::lstat(at.c_str(), &st) != 0 && errno == ENOENT; at = at.parent_path()) {
        missing.push_back(at);
        if (at == at.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (::mkdir(it->c_str(), 0700) == 0) ::chmod(it->c_str(), 0700);
}

constexpr std::size_t largestEntry = 1 << 20;

// Calls `read(buffer, size)` with a larger buffer while it answers ERANGE, up to `largestEntry`.
template <typename Read>
int withRoom(std::vector<char>& buffer, Read&& read) {
    for (;;) {
        const int error = read(buffer.data(), buffer.size());
        if (error != ERANGE || buffer.size() >= largestEntry) return error;
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

bool isPrivateFolder(const fs::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

bool makeOwnPrivateFolder(const fs::path& folder) {
    if (folder.empty() || !folder.is_absolute()) return false;
    std::error_code ec;
    if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return isPrivateFolder(folder);
}

UserDatabase systemUserDatabase() {
    UserDatabase users;
    users.members = [](gid_t gid) -> std::optional<std::vector<std::string>> {
        std::vector<char> buffer(4096);
        struct group entry {};
        struct group* found = nullptr;
        if (withRoom(buffer, [&](char* room, std::size_t size) { return ::getgrgid_r(gid, &entry, room, size, &found); }) != 0 || !found)
            return std::nullopt;
        std::vector<std::string> names;
        for (char** member = entry.gr_mem; member && *member; ++member) names.emplace_back(*member);
        return names;
    };
    users.userId = [](const std::string& name) -> std::optional<uid_t> {
        std::vector<char> buffer(4096);
        struct passwd user {};
        struct passwd* known = nullptr;
        if (withRoom(buffer, [&](char* room, std::size_t size) { return ::getpwnam_r(name.c_str(), &user, room, size, &known); }) != 0 ||
            !known)
            return std::nullopt;
        return user.pw_uid;
    };
    users.eachUser = [](const std::function<bool(uid_t, gid_t)>& each) {
        std::vector<char> buffer(4096);
        bool read = true;
        ::setpwent();
        for (;;) {
            struct passwd user {};
            struct passwd* next = nullptr;
            const int error = withRoom(buffer, [&](char* room, std::size_t size) { return ::getpwent_r(&user, room, size, &next); });
            if (error == ENOENT || (error == 0 && !next)) break;
            if (error != 0) {
                read = false;
                break;
            }
            if (!each(user.pw_uid, user.pw_gid)) break;
        }
        ::endpwent();
        return read;
    };
    return users;
}

std::optional<fs::path> runtimeFolder(const Environment& env) { return runtimeFolder(env, RuntimeLookups{}); }

std::optional<fs::path> runtimeFolder(const Environment& env, const RuntimeLookups& lookups) {
    if (auto it = env.find("XDG_RUNTIME_DIR"); it != env.end() && !it->second.empty() && it->second.front() == '/')
        if (isPrivateFolder(it->second)) return fs::path(it->second);
    // Not the temporary folder: any user may take a name there first, and its cleaning may take ours
    // from under a running copy.
    fs::path cache = homeFolder(env) / ".cache";
    if (auto it = env.find("XDG_CACHE_HOME"); it != env.end() && !it->second.empty() && it->second.front() == '/')
        cache = it->second;
    makeMissingPrivately(cache);
    if (!onlyOursAbove(cache, lookups)) return std::nullopt;
    std::error_code ec;
    fs::path own = fs::canonical(cache, ec) / ("velto-run-" + machineKey(lookups.machineIds));
    if (!ec && makeOwnPrivateFolder(own)) return own;
    return std::nullopt;
}

}  // namespace velto::platform
