#include "Platform/foundation/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "Platform/foundation/Text.h"

namespace velto::platform {

namespace fs = std::filesystem;

namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

Error failure(const fs::path& path, int err) {
    return Error{"Couldn't save " + path.filename().string() + ": " + std::strerror(err)};
}

// A temporary file of ours: "." + the file's name + "." + the six letters or digits mkstemp chose.
bool isTemporaryOf(std::string_view entry, std::string_view name) {
    if (entry.size() != name.size() + 8 || entry[0] != '.' || entry.substr(1, name.size()) != name ||
        entry[name.size() + 1] != '.')
        return false;
    for (char c : entry.substr(name.size() + 2))
        if (!isAsciiLetterOrDigit(c)) return false;
    return true;
}

// Temporary files left by saves that were killed before their rename. A save in progress holds a lock
// on its temporary file, so only those nobody holds go.
void removeStale(const fs::path& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryOf(entry->d_name, name)) continue;
        int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// A new temporary file beside the file, locked for the length of the save.
int makeTemporary(const fs::path& folder, const std::string& name, std::string& temp) {
    for (;;) {
        temp = (folder / ("." + name + ".XXXXXX")).string();
        int fd = ::mkstemp(temp.data());
        if (fd < 0) return fd;
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        // Another save may have taken it for stale between its making and the lock.
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
        ::close(fd);
    }
}

// Makes a rename in the folder itself durable.
void syncFolder(const fs::path& folder) {
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Each folder made is private to this account; a folder that was there, itself or at the end of a link
// (a linked ~/.config/autostart), is someone's choice and keeps its mode.
void makeMissingFolders(const fs::path& folder) {
    std::vector<fs::path> missing;
    for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
        struct stat st {};
        if (::stat(at.c_str(), &st) == 0 || errno != ENOENT) break;
        missing.push_back(at);
        if (at == at.parent_path()) break;
    }
    for (auto made = missing.rbegin(); made != missing.rend(); ++made)
        if (::mkdir(made->c_str(), 0700) == 0) ::fchmodat(AT_FDCWD, made->c_str(), 0700, AT_SYMLINK_NOFOLLOW);
}

}  // namespace

void removeStaleTemporaries(const fs::path& path) { removeStale(path.parent_path(), path.filename().string()); }

Result<Done> writeFileAtomically(const fs::path& path, std::string_view bytes, WriteOptions options) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (options.makeFolders) makeMissingFolders(folder);
    const std::string name = path.filename().string();
    removeStale(folder, name);
    std::string temp;
    int fd = makeTemporary(folder, name, temp);
    if (fd < 0) return failure(path, errno);
    bool ok = ::fchmod(fd, options.mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    int err = errno;
    // The lock on the temporary file holds until it is renamed or removed, so no other save takes it for
    // stale; the bytes are on disk already, so closing can't lose them.
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) ::unlink(temp.c_str());
    ::close(fd);
    if (!ok) return failure(path, err);
    syncFolder(folder);
    return Done{};
}

Result<Done> replaceFileDurably(const fs::path& from, const fs::path& to) {
    int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return failure(to, errno);
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0 || ::fsync(fd) != 0) err = errno;
    else if (!S_ISREG(st.st_mode)) err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    bool ok = err == 0;
    ::close(fd);
    if (ok && ::rename(from.c_str(), to.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) return failure(to, err);
    syncFolder(to.has_parent_path() ? to.parent_path() : fs::path("."));
    return Done{};
}

std::optional<std::string> readFile(const fs::path& path, std::size_t limit) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > limit) {
        ::close(fd);
        return std::nullopt;
    }
    std::string out;
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    for (;;) {
        if (got == out.size()) {
            // The file may have grown since fstat: past the limit it counts as too large.
            if (out.size() >= limit) {
                char probe;
                ssize_t more = ::read(fd, &probe, 1);
                ::close(fd);
                if (more != 0) return std::nullopt;
                return out;
            }
            out.resize(std::min(limit, out.size() + 4096));
        }
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(got);
    return out;
}

}  // namespace velto::platform
