/*
 * Wraps the pidfd system calls behind a move-only owner of the descriptor. pin() opens it,
 * signal() sends through it, endsWithin() polls it, and the destructor closes it; an fd_ of -1
 * marks a moved-from object, which can't signal and counts as ended.
 */
#include "Platform/dispatch/PinnedProcess.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

namespace velto::platform {

std::optional<PinnedProcess> PinnedProcess::pin(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return std::nullopt;
    return PinnedProcess(pid, fd);
}

PinnedProcess::PinnedProcess(PinnedProcess&& other) noexcept : pid_(other.pid_), fd_(std::exchange(other.fd_, -1)) {}

// The old descriptor goes to `other` and is closed when `other` is destroyed.
PinnedProcess& PinnedProcess::operator=(PinnedProcess&& other) noexcept {
    std::swap(pid_, other.pid_);
    std::swap(fd_, other.fd_);
    return *this;
}

PinnedProcess::~PinnedProcess() {
    if (fd_ >= 0) ::close(fd_);
}

bool PinnedProcess::signal(int number) const {
    return fd_ >= 0 && ::syscall(SYS_pidfd_send_signal, fd_, number, nullptr, 0) == 0;
}

bool PinnedProcess::endsWithin(Duration limit) const {
    if (fd_ < 0) return true;
    using namespace std::chrono;
    const auto until = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(limit.count()));
    for (;;) {
        const auto left = duration_cast<milliseconds>(until - steady_clock::now()).count();
        pollfd ended{fd_, POLLIN, 0};
        // Never negative, which poll() would take as no limit; a wait cut to 1 << 30 ms times out
        // with `left` above 0 and goes round again.
        const int n = ::poll(&ended, 1, static_cast<int>(std::clamp<long long>(left, 0, 1 << 30)));
        if (n > 0) return true;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || left <= 0) return false;
    }
}

}  // namespace velto::platform
