#pragma once
// What the kernel tells of other processes' files without touching the files themselves: who holds a lock
// on a file, which file a process runs, when it started. Each reads only /proc, whose answers never wait on
// a file system, so a process with a file on a hung network mount holds up none of them. Any thread.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "Platform/foundation/DateValue.h"

namespace velto::platform {

// A file on disk as the kernel names it: its device and inode.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;

    static std::optional<FileId> of(int fd);
    static std::optional<FileId> at(const std::filesystem::path& path);
};

// The processes that hold a lock (flock, POSIX or open-file) on `file`, as /proc/locks names them; those
// waiting for one are left out. A lock handed down to a child is named by the process that took it.
std::vector<pid_t> lockHolders(FileId file);
// Whether one of `pid`'s open descriptors carries a lock on `file` (its /proc fdinfo).
bool holdsLock(pid_t pid, FileId file);
// Every process whose descriptors carry a lock on `file`, for a lock whose taker has gone: a scan of the
// processes' fdinfo, at most `most` of them.
std::vector<pid_t> lockHoldersByScan(FileId file, std::size_t most = 8);
// Whether `pid` has `file` mapped, as a process has the program it runs.
bool mapsFile(pid_t pid, FileId file);
// When `pid` started, in the kernel's ticks since boot: with the pid it names one process for good.
std::optional<std::uint64_t> startTicksOf(pid_t pid);
// The processor time `pid` has used, all its threads, in the kernel's ticks: it grows while the process
// works, and stands still while it is stopped or waits.
std::optional<std::uint64_t> processorTicksOf(pid_t pid);

// Takes an exclusive flock on `fd`, the open file at `path`, once it comes free within `limit` (0 tries
// once). Woken when any descriptor of the file is closed, and by `ended` (a pidfd, or -1) turning readable.
bool lockWithin(int fd, const std::filesystem::path& path, Duration limit, int ended = -1);

}  // namespace velto::platform
