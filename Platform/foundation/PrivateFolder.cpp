#include "Platform/foundation/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "Platform/foundation/Text.h"

namespace velto::platform {

namespace fs = std::filesystem;

namespace {

// No one but this user and root can rename, replace or empty the folder's entries, nor those of any
// folder above it: each is a folder owned by one of the two, writable by no one else unless sticky.
bool onlyOursAbove(const fs::path& folder) {
    std::error_code ec;
    const fs::path resolved = fs::canonical(folder, ec);
    if (ec) return false;
    for (fs::path at = resolved;; at = at.parent_path()) {
        struct stat st {};
        if (::stat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
        if (st.st_uid != ::geteuid() && st.st_uid != 0) return false;
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0) return false;
        if (at == at.root_path()) return true;
    }
}

// This machine's name as a file name may hold it: a home shared by several machines keeps one runtime
// folder for each, as their own runtime folders would be.
std::string machineName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "local";
    std::string out;
    for (const char* c = name; *c && out.size() < 32; ++c)
        out += (isAsciiLetterOrDigit(*c) || *c == '-' || *c == '.') ? *c : '_';
    return out.empty() || out == "." || out == ".." ? "local" : out;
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

std::optional<fs::path> runtimeFolder(const Environment& env) {
    if (auto it = env.find("XDG_RUNTIME_DIR"); it != env.end() && !it->second.empty() && it->second.front() == '/')
        if (isPrivateFolder(it->second)) return fs::path(it->second);
    // Not the temporary folder: any user may take a name there first, and its cleaning may take ours
    // from under a running copy.
    fs::path cache = homeFolder(env) / ".cache";
    if (auto it = env.find("XDG_CACHE_HOME"); it != env.end() && !it->second.empty() && it->second.front() == '/')
        cache = it->second;
    makeMissingPrivately(cache);
    if (!onlyOursAbove(cache)) return std::nullopt;
    std::error_code ec;
    fs::path own = fs::canonical(cache, ec) / ("velto-run-" + machineName());
    if (!ec && makeOwnPrivateFolder(own)) return own;
    return std::nullopt;
}

}  // namespace velto::platform
