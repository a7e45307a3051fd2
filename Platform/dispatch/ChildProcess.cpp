#include "Platform/dispatch/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <shared_mutex>
#include <thread>
#include <utility>

#include "Platform/foundation/Utf8.h"

namespace velto::platform {

using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr size_t capAbove = 64000;
constexpr size_t capKeep = 32000;
constexpr auto killAfter = std::chrono::seconds(2);
// Output still in the pipe when the program ends; children that keep the pipe open don't hold the
// answer back longer than this.
constexpr auto drainFor = std::chrono::seconds(1);

std::string decodeWithReplacement(const std::string& bytes) { return utf8WithReplacement(bytes); }

// Run threads are detached, so one may still be working when the process exits, while the statics
// that answers and data handlers reach (the UTF-8 and JSON decoders among them) are being destroyed.
// Exit closes this gate: it waits for the callbacks in flight and lets none start after.
struct ExitGate {
    std::shared_mutex lock;
    bool closed = false;
};

ExitGate& exitGate() {
    // Never freed: threads may still ask it during exit.
    static ExitGate* const gate = [] {
        // The decoders' statics are made before the hook is registered, so exit runs the hook first.
        (void)isValidUtf8("");
        auto* made = new ExitGate;
        std::atexit([] {
            std::unique_lock hold(exitGate().lock);
            exitGate().closed = true;
        });
        return made;
    }();
    return *gate;
}

// Calls `work` unless the process is exiting; false when it didn't.
template <class Work>
bool unlessExiting(Work&& work) {
    ExitGate& gate = exitGate();
    std::shared_lock pass(gate.lock);
    if (gate.closed) return false;
    work();
    return true;
}

void closeQuietly(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

int pidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

// Writes all of `bytes`; a reader that has gone away gives false instead of a SIGPIPE for the process.
bool writeWithoutSigpipe(int fd, std::string_view bytes) {
    sigset_t pipeSet, old, pending;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    bool ok = true;
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EPIPE && !wasPending) {
                timespec zero{};
                while (::sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
                }
            }
            ok = false;
            break;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

}  // namespace

// One run's shared state: the worker thread that reads, waits and keeps the time limit, and the stop
// asks that reach it through the control.
struct RunStopper {
    pid_t pid = 0;
    int pidfd = -1;
    int output = -1;
    int wake = -1;
    Duration limit{};
    std::shared_ptr<RunControl> control;
    RunData onData;
    std::function<void(RunResult)> answer;
    std::atomic<bool> stopAsked{false};
    std::atomic<bool> limitPassed{false};

    std::mutex lock;  // guards answered and data
    bool answered = false;
    std::string data;

    ~RunStopper() {
        closeQuietly(pidfd);
        closeQuietly(output);
        closeQuietly(wake);
    }

    void requestStop() {
        stopAsked = true;
        poke();
    }

    void passLimit() {
        limitPassed = true;
        poke();
    }

    void poke() const {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake, &one, sizeof one);
    }

    // At most once; true when this call gave the answer.
    bool finish(int32_t status, bool timedOut) {
        std::string text;
        {
            std::lock_guard guard(lock);
            if (answered) return false;
            answered = true;
            text = std::move(data);
            data.clear();
        }
        unlessExiting([&] { answer(RunResult{status, decodeWithReplacement(text), timedOut}); });
        answer = nullptr;
        return true;
    }

    void collect(const char* bytes, size_t count) {
        {
            std::lock_guard guard(lock);
            if (answered) return;
            data.append(bytes, count);
            if (data.size() > capAbove) data.erase(0, data.size() - capKeep);
        }
        if (onData) unlessExiting([&] { onData(std::string_view(bytes, count)); });
    }

    // One read of what the program printed; false when nothing more is there for now.
    bool readOutput() {
        char buffer[65536];
        ssize_t n = ::read(output, buffer, sizeof buffer);
        if (n > 0) {
            collect(buffer, static_cast<size_t>(n));
            return true;
        }
        if (n == 0 || (errno != EINTR && errno != EAGAIN)) closeQuietly(output);
        return n < 0 && errno == EINTR;
    }

    // The child's end without reaping it: while it stays unreaped its process id, and with it the id
    // of its group, can't be handed to another process, so a late signal to the group is safe.
    // Nothing when it is still running; `gone` when it was reaped by someone else.
    std::optional<int32_t> peekEnd(bool& gone) const {
        siginfo_t info{};
        for (;;) {
            if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) break;
            if (errno == EINTR) continue;
            gone = true;
            return RunResult::unknownStatus;
        }
        if (info.si_pid == 0) return std::nullopt;
        if (info.si_code == CLD_EXITED) return info.si_status & 0xff;
        return 128 + info.si_status;
    }

    void reap() const {
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED) != 0 && errno == EINTR) {
        }
    }

    void work() {
        const auto start = SteadyClock::now();
        // Held to a few decades so the deadline can't overflow; a limit that isn't positive is already up.
        const double seconds = limit.count() > 0 ? std::min(limit.count(), 1e9) : 0.0;
        const auto deadline = start + std::chrono::duration_cast<SteadyClock::duration>(Duration(seconds));
        std::optional<int32_t> status;
        std::optional<SteadyClock::time_point> endedAt, killAt;
        bool gone = false;
        bool stopDone = false;

        auto signalGroup = [&](int sig) {
            if (!gone) ::kill(-pid, sig);
        };
        auto beginStop = [&](SteadyClock::time_point now) {
            signalGroup(SIGTERM);
            if (!killAt) killAt = now + killAfter;
        };

        for (;;) {
            bool isAnswered;
            {
                std::lock_guard guard(lock);
                isAnswered = answered;
            }
            if (isAnswered && status && !killAt) break;

            auto now = SteadyClock::now();
            std::optional<SteadyClock::time_point> next;
            auto consider = [&](SteadyClock::time_point t) { next = next ? std::min(*next, t) : t; };
            if (!isAnswered) consider(deadline);
            if (killAt) consider(*killAt);
            if (status && !isAnswered && output >= 0) consider(*endedAt + drainFor);
            // Without a pidfd the end is looked for now and then.
            if (!status && pidfd < 0) consider(now + std::chrono::milliseconds(50));

            pollfd fds[3];
            nfds_t count = 0;
            fds[count++] = {wake, POLLIN, 0};
            const int pidAt = !status && pidfd >= 0 ? int(count) : -1;
            if (pidAt >= 0) fds[count++] = {pidfd, POLLIN, 0};
            const int outAt = output >= 0 ? int(count) : -1;
            if (outAt >= 0) fds[count++] = {output, POLLIN, 0};
            int timeout = -1;
            if (next) {
                auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
                timeout = static_cast<int>(std::clamp<long long>(wait, 0, 60000));
            }
            if (::poll(fds, count, timeout) < 0 && errno != EINTR) {
                // Nothing left to wait on reliably: end the program now rather than spin, and answer
                // with its own end when it had one.
                if (!status) status = peekEnd(gone);
                if (!status) {
                    signalGroup(SIGKILL);
                    status = RunResult::unknownStatus;
                }
                if (control) control->closeInput();
                finish(*status, false);
                break;
            }
            now = SteadyClock::now();

            if (fds[0].revents) {
                uint64_t n;
                [[maybe_unused]] ssize_t got = ::read(wake, &n, sizeof n);
            }
            if (stopAsked && !stopDone) {
                stopDone = true;
                beginStop(now);
            }
            if (outAt >= 0 && fds[outAt].revents) readOutput();
            if (!status && (pidfd < 0 || (pidAt >= 0 && fds[pidAt].revents))) {
                status = peekEnd(gone);
                if (status) {
                    endedAt = now;
                    if (control) control->closeInput();
                }
            }

            if (status && (output < 0 || now >= *endedAt + drainFor)) finish(*status, false);
            if (now >= deadline || limitPassed) {
                // What the program printed before its time ran out belongs to the answer, even when the
                // wake-up came before the output was read.
                for (int reads = 0; reads < 16 && output >= 0 && readOutput(); ++reads) {
                }
                if (finish(RunResult::timeLimitStatus, true)) beginStop(now);
            }
            if (killAt && now >= *killAt) {
                signalGroup(SIGKILL);
                killAt.reset();
            }
            {
                std::lock_guard guard(lock);
                if (answered) closeQuietly(output);
            }
        }
        if (!gone) reap();
        if (control) control->ended();
    }
};

RunControl::~RunControl() { closeQuietly(input_); }

bool RunControl::send(std::string_view text) {
    int fd;
    {
        std::lock_guard guard(lock_);
        if (input_ < 0) return false;
        // A copy of its own, so a close meanwhile can't turn the write to some other file.
        fd = ::fcntl(input_, F_DUPFD_CLOEXEC, 0);
    }
    if (fd < 0) return false;
    bool ok = writeWithoutSigpipe(fd, text);
    ::close(fd);
    return ok;
}

pid_t RunControl::pid() const {
    std::lock_guard guard(lock_);
    return pid_;
}

bool RunControl::stopRequested() const {
    std::lock_guard guard(lock_);
    return stopRequested_;
}

void RunControl::started(pid_t pid, int input, std::weak_ptr<RunStopper> run) {
    bool stop;
    {
        std::lock_guard guard(lock_);
        pid_ = pid;
        input_ = input;
        run_ = run;
        running_ = true;
        stop = stopRequested_;
    }
    if (stop)
        if (auto r = run.lock()) r->requestStop();
}

void RunControl::waitForEnd() {
    std::unique_lock guard(lock_);
    endedChanged_.wait(guard, [this] { return !running_; });
}

void RunControl::ended() {
    {
        std::lock_guard guard(lock_);
        running_ = false;
    }
    endedChanged_.notify_all();
}

void RunControl::closeInput() {
    int fd;
    {
        std::lock_guard guard(lock_);
        fd = std::exchange(input_, -1);
    }
    closeQuietly(fd);
}

void stopProcessGroup(RunControl& control) {
    std::weak_ptr<RunStopper> run;
    {
        std::lock_guard guard(control.lock_);
        control.stopRequested_ = true;
        if (control.pid_ <= 0) return;
        run = control.run_;
    }
    // A run that has ended and reaped its program is gone: its process id may belong to another now.
    if (auto r = run.lock()) r->requestStop();
}

void RunLimit::passed() const {
    if (auto r = run_.lock()) r->passLimit();
}

RunLimit startRun(const LaunchOptions& launch, std::shared_ptr<RunControl> control, RunData onData,
                  std::function<void(RunResult)> answer) {
    using Output = LaunchOptions::Output;
    exitGate();
    const bool reading = launch.output == Output::read;
    int out[2] = {-1, -1}, in[2] = {-1, -1};
    int file = -1;
    auto couldNotStart = [&] {
        closeQuietly(out[0]);
        closeQuietly(out[1]);
        closeQuietly(in[0]);
        closeQuietly(in[1]);
        closeQuietly(file);
        answer(RunResult{RunResult::couldNotStartStatus, "", false});
        return RunLimit();
    };
    if ((reading && ::pipe2(out, O_CLOEXEC) != 0) || (control && ::pipe2(in, O_CLOEXEC) != 0)) return couldNotStart();
    if (launch.output == Output::toFile)
        file = ::open(launch.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (control)
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const int sink = reading ? out[1] : file;
    if (launch.output != Output::inherit) {
        if (sink >= 0)
            posix_spawn_file_actions_adddup2(&actions, sink, 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (launch.errors && sink >= 0)
            posix_spawn_file_actions_adddup2(&actions, sink, 2);
        else
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    if (launch.workingFolder) posix_spawn_file_actions_addchdir_np(&actions, launch.workingFolder->c_str());
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Only 0, 1 and 2 reach the child, whatever else this process has open.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session is a group of its own too.
    posix_spawnattr_setflags(&attributes, (launch.ownSession ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP) |
                                              POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);

    std::vector<std::string> argStrings;
    argStrings.reserve(launch.arguments.size() + 1);
    argStrings.push_back(launch.program);
    argStrings.insert(argStrings.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = environmentStrings(launch.environment);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, launch.program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    closeQuietly(out[1]);
    closeQuietly(in[0]);
    closeQuietly(file);
    if (spawned != 0) return couldNotStart();

    auto run = std::make_shared<RunStopper>();
    run->pid = pid;
    run->pidfd = pidfdOpen(pid);
    run->output = std::exchange(out[0], -1);
    run->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (run->output >= 0) ::fcntl(run->output, F_SETFL, ::fcntl(run->output, F_GETFL) | O_NONBLOCK);
    run->limit = launch.limit;
    run->control = control;
    run->onData = std::move(onData);
    run->answer = std::move(answer);
    if (control) control->started(pid, std::exchange(in[1], -1), run);
    std::thread([run] { run->work(); }).detach();
    return RunLimit(run);
}

RunLimit startRun(const std::string& program, const std::vector<std::string>& arguments,
                  const Environment& environment, bool errors, Duration limit,
                  std::shared_ptr<RunControl> control, RunData onData, std::function<void(RunResult)> answer) {
    LaunchOptions launch{program, arguments, environment};
    launch.errors = errors;
    launch.limit = limit;
    return startRun(launch, std::move(control), std::move(onData), std::move(answer));
}

}  // namespace velto::platform
