#include "Platform/dispatch/ProcessFiles.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace velto::platform {

namespace fs = std::filesystem;

namespace {

// How /proc/locks and fdinfo name a file: "fe:01:5678", the device in hex.
std::string lockName(FileId file) {
    char device[40];
    std::snprintf(device, sizeof device, "%02x:%02x:", major(file.device), minor(file.device));
    return device + std::to_string(file.inode);
}

template <class T>
std::optional<T> number(std::string_view text, int base = 10) {
    T out{};
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    if (problem != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return out;
}

// One line of the kernel's list of locks, "1: FLOCK  ADVISORY  WRITE 1234 fe:01:5678 0 EOF", as fdinfo
// gives it after "lock:"; the pid that took it when it names `file`. A waiter's line has "->" after the
// number and is no holder.
std::optional<pid_t> lockLine(const std::string& line, const std::string& name) {
    std::istringstream fields(line);
    std::string number_, kind, mode, access, pid, where;
    if (!(fields >> number_ >> kind)) return std::nullopt;
    if (kind == "->") return std::nullopt;
    if (!(fields >> mode >> access >> pid >> where) || where != name) return std::nullopt;
    return number<pid_t>(pid);
}

}  // namespace

std::optional<FileId> FileId::of(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

std::optional<FileId> FileId::at(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

std::vector<pid_t> lockHolders(FileId file) {
    std::vector<pid_t> out;
    std::ifstream locks("/proc/locks");
    const std::string name = lockName(file);
    for (std::string line; std::getline(locks, line) && out.size() < 16;)
        if (auto pid = lockLine(line, name); pid && *pid > 0 && std::find(out.begin(), out.end(), *pid) == out.end())
            out.push_back(*pid);
    return out;
}

bool holdsLock(pid_t pid, FileId file) {
    if (pid <= 0) return false;
    const std::string name = lockName(file);
    const fs::path fdinfo = "/proc/" + std::to_string(pid) + "/fdinfo";
    std::error_code ec;
    for (fs::directory_iterator it(fdinfo, ec), end; !ec && it != end; it.increment(ec)) {
        std::ifstream info(it->path());
        for (std::string line; std::getline(info, line);)
            if (line.starts_with("lock:") && lockLine(line.substr(5), name)) return true;
    }
    return false;
}

std::vector<pid_t> lockHoldersByScan(FileId file, std::size_t most) {
    std::vector<pid_t> out;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end && out.size() < most; it.increment(ec)) {
        const auto pid = number<pid_t>(it->path().filename().native());
        if (pid && *pid != ::getpid() && holdsLock(*pid, file)) out.push_back(*pid);
    }
    return out;
}

bool mapsFile(pid_t pid, FileId file) {
    if (pid <= 0) return false;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    // "55d0c0a00000-55d0c0a2c000 r--p 00000000 fe:01 5678   /usr/bin/sleep"
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode;
        if (!(fields >> range >> perms >> offset >> device >> inode)) continue;
        const auto colon = device.find(':');
        if (colon == std::string::npos) continue;
        const auto major_ = number<unsigned>(std::string_view(device).substr(0, colon), 16);
        const auto minor_ = number<unsigned>(std::string_view(device).substr(colon + 1), 16);
        const auto ino = number<ino_t>(inode);
        if (major_ && minor_ && ino && makedev(*major_, *minor_) == file.device && *ino == file.inode) return true;
    }
    return false;
}

namespace {
// Field `n` (counted from 1, as proc(5) does; 3 and on) of `pid`'s /proc stat line.
std::optional<std::string> statField(pid_t pid, int n) {
    if (pid <= 0 || n < 3) return std::nullopt;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The name in parentheses may hold anything, spaces and parentheses too: the fields follow its last ")".
    const auto close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    for (int i = 3; i <= n; ++i)
        if (!(fields >> field)) return std::nullopt;
    return field;
}
}  // namespace

std::optional<std::uint64_t> startTicksOf(pid_t pid) {
    const auto field = statField(pid, 22);
    return field ? number<std::uint64_t>(*field) : std::nullopt;
}

std::optional<std::uint64_t> processorTicksOf(pid_t pid) {
    const auto user = statField(pid, 14);
    const auto system = statField(pid, 15);
    if (!user || !system) return std::nullopt;
    const auto u = number<std::uint64_t>(*user);
    const auto k = number<std::uint64_t>(*system);
    if (!u || !k || *u > std::numeric_limits<std::uint64_t>::max() - *k) return std::nullopt;
    return *u + *k;
}

bool lockWithin(int fd, const fs::path& path, Duration limit, int ended) {
    using namespace std::chrono;
    const auto until = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(limit.count()));
    // Watched before the first try, so that a close between the two still wakes the wait.
    const int closes = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (closes >= 0) (void)::inotify_add_watch(closes, path.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE);
    bool taken = false;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            taken = true;
            break;
        }
        const auto left = duration_cast<milliseconds>(until - steady_clock::now()).count();
        if (left <= 0) break;
        pollfd waits[2] = {{closes, POLLIN, 0}, {ended, POLLIN, 0}};
        // Without a watch, a close is looked for now and then.
        const int wait = closes >= 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : std::min<int>(static_cast<int>(left), 20);
        const int n = ::poll(waits, 2, wait);
        if (n < 0 && errno != EINTR) break;
        if (n > 0 && (waits[0].revents & POLLIN)) {
            char events[4096];
            while (::read(closes, events, sizeof events) > 0) {
            }
        }
        // An ended process stays readable: from now on its end has freed what it held, and only closes wake.
        if (n > 0 && (waits[1].revents & (POLLIN | POLLHUP))) ended = -1;
    }
    if (closes >= 0) ::close(closes);
    return taken;
}

}  // namespace velto::platform
