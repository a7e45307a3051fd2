/*
 * Follows a child process to its end through a pidfd and collects its wait status. State holds the
 * result under its mutex: onExit() has the child reaped as its end is reported, onEnd() reports
 * but leaves it unreaped for reap() or wait(), and wait() blocks the calling thread. For the
 * callbacks, a wait on the loop calls ready(), which reads the status under the lock and delivers
 * it after letting go. Once the child is reaped its status is kept, and both signal methods
 * refuse.
 */
#include "Platform/dispatch/ProcessExitWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <asio.hpp>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/ThreadAnnotations.h"

namespace velto::platform {

struct ProcessExitWatch::State : std::enable_shared_from_this<ProcessExitWatch::State> {
    ~State() {
        // The stream descriptor has to let go first, or its destructor would close the pidfd as
        // well.
        dropDescriptor();
        if (pidfd >= 0) ::close(pidfd);
    }

    // The reactor borrows the pidfd; signal() and wait() keep using it afterwards.
    void dropDescriptor() {
        if (!descriptor) return;
        descriptor->release();
        descriptor.reset();
    }

    // Reaps if the child has ended.
    bool reapLocked() REQUIRES(mutex) {
        if (reaped) return true;
        int raw = 0;
        pid_t r;
        do r = ::waitpid(pid, &raw, WNOHANG);
        while (r < 0 && errno == EINTR);
        if (r == pid) {
            reaped = true;
            status = raw;
        } else if (r < 0 && errno == ECHILD) {
            // Someone else reaped it (or SIGCHLD is ignored): the status is lost.
            reaped = true;
            status = -1;
        }
        return reaped;
    }

    // The child's end without reaping it.
    std::optional<int> peekLocked() REQUIRES(mutex) {
        if (reaped) return status;
        siginfo_t info{};
        for (;;) {
            // WNOWAIT leaves the ended child a zombie, so its pid stays taken and a later waitpid
            // still gets the full status.
            if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) break;
            if (errno == EINTR) continue;
            reaped = true;
            status = -1;
            return status;
        }
        // waitid also succeeds when nothing has ended; the zeroed si_pid tells the two apart.
        if (info.si_pid == 0) return std::nullopt;
        // Rebuilds the form waitpid gives: exit code 3 becomes 0x300, death by signal 9 becomes 9.
        // The core-dump bit is not carried over.
        return info.si_code == CLD_EXITED ? W_EXITCODE(info.si_status & 0xff, 0) : (info.si_status & 0x7f);
    }

    void arm() {
        descriptor->async_wait(asio::posix::stream_descriptor::wait_read,
                               [self = shared_from_this()](const asio::error_code& ec) { self->ready(ec); });
    }

    void ready(const asio::error_code& ec) {
        if (ec) return;
        std::function<void(int)> deliver;
        int raw = 0;
        {
            MutexLock lock(mutex);
            std::optional<int> ended;
            if (keepUnreaped)
                ended = peekLocked();
            else if (reapLocked())
                ended = status;
            if (!ended) {
                arm();
                return;
            }
            // Taken out under the lock but called after it is released, so the callback may use
            // methods that lock the mutex.
            deliver = std::move(callback);
            callback = nullptr;
            raw = *ended;
        }
        dropDescriptor();
        if (deliver) deliver(raw);
    }

    Mutex mutex;
    pid_t pid = -1;
    int pidfd = -1;
    bool reaped GUARDED_BY(mutex) = false;
    bool keepUnreaped GUARDED_BY(mutex) = false;
    int status GUARDED_BY(mutex) = 0;
    std::function<void(int)> callback GUARDED_BY(mutex);
    std::optional<asio::posix::stream_descriptor> descriptor;
};

Result<std::unique_ptr<ProcessExitWatch>> ProcessExitWatch::open(pid_t pid) {
    if (pid <= 0) return Error{"Couldn't watch process " + std::to_string(pid) + ": not a process id"};
    int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return Error{"Couldn't watch process " + std::to_string(pid) + ": " + std::strerror(errno)};
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    auto state = std::make_shared<State>();
    state->pid = pid;
    state->pidfd = fd;
    return std::unique_ptr<ProcessExitWatch>(new ProcessExitWatch(std::move(state)));
}

ProcessExitWatch::~ProcessExitWatch() {
    MutexLock lock(state_->mutex);
    // A pending wait keeps State alive past this object, so while the loop runs, a child watched
    // by onExit() is still reaped when it ends, with nobody told.
    state_->callback = nullptr;
}

void ProcessExitWatch::onExit(MainLoop& loop, std::function<void(int)> callback) {
    MutexLock lock(state_->mutex);
    if (state_->reaped) {
        loop.post([callback = std::move(callback), raw = state_->status] { callback(raw); });
        return;
    }
    state_->callback = std::move(callback);
    // The wait was set up on the loop given first; only the callback changes.
    if (state_->descriptor) return;
    state_->descriptor.emplace(loop.context(), state_->pidfd);
    state_->arm();
}

void ProcessExitWatch::onEnd(asio::io_context& context, std::function<void(int)> callback) {
    MutexLock lock(state_->mutex);
    state_->keepUnreaped = true;
    if (auto ended = state_->peekLocked()) {
        asio::post(context, [callback = std::move(callback), raw = *ended] { callback(raw); });
        return;
    }
    state_->callback = std::move(callback);
    if (state_->descriptor) return;
    state_->descriptor.emplace(context, state_->pidfd);
    state_->arm();
}

void ProcessExitWatch::reap() {
    MutexLock lock(state_->mutex);
    if (state_->reaped) return;
    int raw = 0;
    pid_t r;
    // Blocks until the child ends; after onEnd() has reported, it has ended and this returns at
    // once.
    do r = ::waitpid(state_->pid, &raw, 0);
    while (r < 0 && errno == EINTR);
    state_->reaped = true;
    state_->status = r == state_->pid ? raw : -1;
}

std::optional<int> ProcessExitWatch::wait(std::optional<Duration> limit) {
    using namespace std::chrono;
    auto deadline = limit ? steady_clock::now() + duration_cast<steady_clock::duration>(*limit) : steady_clock::time_point::max();
    for (;;) {
        {
            MutexLock lock(state_->mutex);
            // Looked at before the deadline, so a limit of zero still finds a child that has
            // ended.
            if (state_->reapLocked()) return state_->status;
        }
        int timeout = -1;
        if (limit) {
            auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            // Rounds up so that a short limit still waits.
            timeout = static_cast<int>(std::min<long long>(left.count() + 1, 1 << 30));
        }
        pollfd p{state_->pidfd, POLLIN, 0};
        // Polls without the mutex, so other threads can signal the child meanwhile; a readable
        // pidfd leads back to reapLocked().
        int r = ::poll(&p, 1, timeout);
        if (r < 0 && errno != EINTR) return std::nullopt;
    }
}

Result<Done> ProcessExitWatch::signal(int sig) {
    MutexLock lock(state_->mutex);
    if (state_->reaped) return Error{"Process " + std::to_string(state_->pid) + " has already ended."};
    if (::syscall(SYS_pidfd_send_signal, state_->pidfd, sig, nullptr, 0) < 0)
        return Error{"Couldn't signal process " + std::to_string(state_->pid) + ": " + std::strerror(errno)};
    return Done{};
}

Result<Done> ProcessExitWatch::signalGroup(int sig) {
    // Held over both the check and the kill, so no other method can reap the child in between.
    MutexLock lock(state_->mutex);
    // Until the leader is reaped its pid, and so the group's id, can't be handed out again.
    if (state_->reaped) return Error{"Process " + std::to_string(state_->pid) + " has already ended."};
    // A negative id addresses a group, so this is for a child that leads its own group.
    if (::kill(-state_->pid, sig) < 0)
        return Error{"Couldn't signal process group " + std::to_string(state_->pid) + ": " + std::strerror(errno)};
    return Done{};
}

pid_t ProcessExitWatch::pid() const { return state_->pid; }

bool ProcessExitWatch::reaped() const {
    MutexLock lock(state_->mutex);
    return state_->reaped;
}

std::optional<int> ProcessExitWatch::status() const {
    MutexLock lock(state_->mutex);
    // An end reported by onEnd() doesn't show here until the child is reaped.
    if (!state_->reaped) return std::nullopt;
    return state_->status;
}

}  // namespace velto::platform
