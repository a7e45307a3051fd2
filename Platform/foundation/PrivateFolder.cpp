#include "Platform/foundation/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace velto::platform {

namespace fs = std::filesystem;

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
    fs::path own = temporaryFolder(env) / ("velto-" + std::to_string(::geteuid()));
    if (makeOwnPrivateFolder(own)) return own;
    return std::nullopt;
}

}  // namespace velto::platform
