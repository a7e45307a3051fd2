#include "Platform/dispatch/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <optional>
#include <thread>
#include <unordered_set>
#include <utility>

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/ExitGate.h"
#include "Platform/dispatch/LoopReturn.h"
#include "Platform/dispatch/ProcessExitWatch.h"
#include "Platform/foundation/ThreadAnnotations.h"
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

// One write of `bytes` with SIGPIPE held back: a reader that has gone away gives -1 and EPIPE instead of a
// signal for the process (one that was already pending stays pending).
ssize_t writeOnceWithoutSigpipe(int fd, std::string_view bytes) {
    sigset_t pipeSet, old, pending;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    const int error = errno;
    if (n < 0 && error == EPIPE && !wasPending) {
        timespec zero{};
        while (::sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = error;
    return n;
}

// Writes all of `bytes`; a reader that has gone away gives false instead of a SIGPIPE for the process.
bool writeWithoutSigpipe(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = writeOnceWithoutSigpipe(fd, bytes);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

// What a control or a limit reaches of one run: a loop's run, or a child the shared reaper keeps.
struct RunStopper {
    virtual ~RunStopper() = default;
    virtual void requestStop() = 0;
    virtual void passLimit() = 0;
};

namespace {

int32_t statusOfRaw(int raw) {
    if (raw < 0) return RunResult::unknownStatus;
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return RunResult::unknownStatus;
}

// The child's end without reaping it (see ProcessExitWatch::onEnd); `gone` when it was reaped elsewhere.
std::optional<int32_t> peekEnd(pid_t pid, bool& gone) {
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

void reapNow(pid_t pid) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED) != 0 && errno == EINTR) {
    }
}

// Output kept for the answer: its last 32,000 to 64,000 bytes once it has grown past 64,000.
void keepOutput(std::string& data, std::string_view bytes) {
    data.append(bytes);
    if (data.size() > capAbove) data.erase(0, data.size() - capKeep);
}

// One reaper for the whole process, for children that no loop keeps: those whose caller doesn't wait on a
// loop, those stopped at a blocking caller's limit, and those whose loop went first. It sends the KILL a
// stop owes, reaps, and tells the end. Its thread starts with the first child handed over and parks
// while it has none.
class SharedReaper {
public:
    static SharedReaper& shared() {
        // Never freed: its thread may still use it during exit.
        static SharedReaper* const reaper = new SharedReaper;
        return *reaper;
    }

    // Takes over `pid`, an unreaped child; with `stopNow` its group gets SIGTERM now and SIGKILL 2 s later.
    std::shared_ptr<RunStopper> adopt(pid_t pid, bool stopNow, std::function<void(int32_t)> ended) {
        auto child = std::make_shared<Child>(*this, stopNow);
        child->pid = pid;
        child->pidfd = pidfdOpen(pid);
        child->ended = std::move(ended);
        {
            MutexLock guard(lock_);
            children_.insert(child);
            if (!started_) {
                started_ = true;
                wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
                std::thread([this] { work(); }).detach();
            }
        }
        poke();
        return child;
    }

private:
    struct Child final : RunStopper {
        Child(SharedReaper& reaper, bool stopNow) : reaper(reaper), stopAsked(stopNow) {}
        ~Child() override { closeQuietly(pidfd); }
        void requestStop() override {
            {
                MutexLock guard(reaper.lock_);
                stopAsked = true;
            }
            reaper.poke();
        }
        void passLimit() override { requestStop(); }

        SharedReaper& reaper;
        pid_t pid = 0;
        int pidfd = -1;
        std::function<void(int32_t)> ended;
        bool stopAsked GUARDED_BY(reaper.lock_) = false;
        // The reaper's thread only.
        bool stopDone = false;
        bool gone = false;
        std::optional<int32_t> status;
        std::optional<SteadyClock::time_point> killAt;
    };

    void poke() const {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
    }

    void work() {
        for (;;) {
            std::vector<std::shared_ptr<Child>> children;
            {
                MutexLock guard(lock_);
                children.assign(children_.begin(), children_.end());
            }
            auto now = SteadyClock::now();
            std::optional<SteadyClock::time_point> next;
            auto consider = [&](SteadyClock::time_point t) { next = next ? std::min(*next, t) : t; };
            std::vector<pollfd> fds{{wake_, POLLIN, 0}};
            for (const auto& c : children) {
                if (c->killAt) consider(*c->killAt);
                if (c->status) continue;
                // Without a pidfd the end is looked for now and then.
                if (c->pidfd < 0)
                    consider(now + std::chrono::milliseconds(50));
                else
                    fds.push_back({c->pidfd, POLLIN, 0});
            }
            int timeout = -1;
            if (next) {
                auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
                timeout = static_cast<int>(std::clamp<long long>(wait, 0, 60000));
            }
            if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
                // Looked at again after a pause rather than spun on.
                ::poll(nullptr, 0, 50);
            if (fds[0].revents) {
                uint64_t n;
                [[maybe_unused]] ssize_t got = ::read(wake_, &n, sizeof n);
                // The wake just read may be for a child handed over after the list above was taken: a stop
                // it asks for would be lost if only the old list were looked at.
                MutexLock guard(lock_);
                children.assign(children_.begin(), children_.end());
            }
            now = SteadyClock::now();
            for (const auto& c : children) {
                bool stop;
                {
                    MutexLock guard(c->reaper.lock_);  // this reaper's own
                    stop = c->stopAsked;
                }
                if (!c->status) c->status = peekEnd(c->pid, c->gone);
                if (stop && !c->stopDone) {
                    c->stopDone = true;
                    if (!c->gone) ::kill(-c->pid, SIGTERM);
                    c->killAt = now + killAfter;
                }
                if (c->killAt && now >= *c->killAt) {
                    if (!c->gone) ::kill(-c->pid, SIGKILL);
                    c->killAt.reset();
                }
                if (!c->status || c->killAt) continue;
                if (!c->gone) reapNow(c->pid);
                {
                    MutexLock guard(lock_);
                    children_.erase(c);
                }
                if (c->ended) unlessExiting([&] { c->ended(*c->status); });
                c->ended = nullptr;
            }
        }
    }

    Mutex lock_;
    std::unordered_set<std::shared_ptr<Child>> children_ GUARDED_BY(lock_);
    bool started_ GUARDED_BY(lock_) = false;
    // Set once, under the lock, before the first child that pokes it exists.
    int wake_ = -1;
};

struct Spawned {
    pid_t pid = 0;
    int output = -1;
    int input = -1;
};

// posix_spawn can't ask for a signal at the starting thread's end, so such a child is forked and set up as
// posix_spawn would set it up, with only calls that are safe between fork and exec. `input` is its
// standard input (-1: /dev/null), `sink` its output (-1: /dev/null, -2: this process's own). Gives 0 or
// the error number, as posix_spawn does.
constexpr unsigned closeRangeOnExec = 1u << 2;

int forkEndingWithStartingThread(pid_t& pid, const LaunchOptions& launch, int input, int sink, char* const* argv, char* const* envp) {
    int told[2] = {-1, -1};
    if (::pipe2(told, O_CLOEXEC) != 0) return errno;
    const pid_t parent = ::getpid();
    const char* program = launch.program.c_str();
    const char* folder = launch.workingFolder ? launch.workingFolder->c_str() : nullptr;
    const bool ownSession = launch.ownSession, errors = launch.errors;
    const pid_t child = ::fork();
    if (child < 0) {
        const int err = errno;
        closeQuietly(told[0]);
        closeQuietly(told[1]);
        return err;
    }
    if (child == 0) {
        auto fail = [&] {
            const int err = errno;
            (void)!::write(told[1], &err, sizeof err);
            ::_exit(127);
        };
        if ((ownSession ? ::setsid() : ::setpgid(0, 0)) < 0) fail();
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail();
        // The parent may have gone before the ask was made.
        if (::getppid() != parent) ::_exit(127);
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        for (int n = 1; n < NSIG; ++n) (void)::sigaction(n, &byDefault, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        auto put = [&](int from, int to) {
            if (from == to) return ::fcntl(to, F_SETFD, 0) == 0;
            return ::dup2(from, to) == to;
        };
        auto null = [&](int to, int flags) {
            const int fd = ::open("/dev/null", flags | O_CLOEXEC);
            return fd >= 0 && put(fd, to);
        };
        if (!(input >= 0 ? put(input, 0) : null(0, O_RDONLY))) fail();
        if (sink != -2) {
            if (!(sink >= 0 ? put(sink, 1) : null(1, O_WRONLY))) fail();
            if (!(errors && sink >= 0 ? put(sink, 2) : null(2, O_WRONLY))) fail();
        }
        if (folder && ::chdir(folder) != 0) fail();
        // Only 0, 1 and 2 reach the program; the report's pipe stays open until the exec.
        (void)::syscall(SYS_close_range, 3u, ~0u, closeRangeOnExec);
        ::execve(program, argv, envp);
        fail();
    }
    closeQuietly(told[1]);
    int err = 0;
    ssize_t n;
    while ((n = ::read(told[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    closeQuietly(told[0]);
    if (n == sizeof err) {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        return err != 0 ? err : ENOEXEC;
    }
    pid = child;
    return 0;
}

// Starts the program; nothing when it can't be started. The output's end is non-blocking.
std::optional<Spawned> spawnChild(const LaunchOptions& launch, bool withInput) {
    using Output = LaunchOptions::Output;
    const bool reading = launch.output == Output::read;
    int out[2] = {-1, -1}, in[2] = {-1, -1};
    int file = -1;
    auto couldNotStart = [&]() -> std::optional<Spawned> {
        closeQuietly(out[0]);
        closeQuietly(out[1]);
        closeQuietly(in[0]);
        closeQuietly(in[1]);
        closeQuietly(file);
        return std::nullopt;
    };
    if ((reading && ::pipe2(out, O_CLOEXEC) != 0) || (withInput && ::pipe2(in, O_CLOEXEC) != 0)) return couldNotStart();
    if (launch.output == Output::toFile)
        file = ::open(launch.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (withInput)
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
        launch.endsWithStartingThread
            ? forkEndingWithStartingThread(pid, launch, withInput ? in[0] : -1, launch.output == Output::inherit ? -2 : sink,
                                   argv.data(), envp.data())
            : ::posix_spawn(&pid, launch.program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    closeQuietly(out[1]);
    closeQuietly(in[0]);
    closeQuietly(file);
    if (spawned != 0) return couldNotStart();
    if (out[0] >= 0) ::fcntl(out[0], F_SETFL, ::fcntl(out[0], F_GETFL) | O_NONBLOCK);
    return Spawned{pid, std::exchange(out[0], -1), std::exchange(in[1], -1)};
}

// Keeps the loop's runs that are still going, so that they live as long as the loop does and no longer:
// its shutdown lets go of them while the loop's services can still take their I/O objects.
template <class Run>
class RunsOfLoop final : public asio::execution_context::service {
public:
    static asio::execution_context::id id;
    explicit RunsOfLoop(asio::execution_context& context) : asio::execution_context::service(context) {}
    void shutdown() override {
        auto going = std::move(runs);
        runs.clear();
    }
    std::unordered_set<std::shared_ptr<Run>> runs;
};

template <class Run>
asio::execution_context::id RunsOfLoop<Run>::id;

// One run on its loop. Everything but the stop asks (posted here through the loop's life) happens on
// the loop's thread.
struct LoopRun final : RunStopper, std::enable_shared_from_this<LoopRun> {
    LoopRun(asio::io_context& context, Clock* clock) : context(context), clock(clock), life(LoopLife::of(static_cast<asio::execution_context&>(context))) {}

    ~LoopRun() override {
        // Its loop is going: the timers' callbacks find nothing, and cancelling them may reach a clock
        // that has gone.
        limitTimer.release();
        killTimer.release();
        drainTimer.release();
        if (!reaped && !gone) SharedReaper::shared().adopt(pid, killPending, nullptr);
    }

    TimerHandle after(Duration delay, std::function<void()> callback) {
        return clock ? clock->after(delay, std::move(callback)) : timerOn(context, delay, std::move(callback));
    }

    template <class Step>
    std::function<void()> weakly(Step step) {
        return [weak = weak_from_this(), step] {
            if (auto run = weak.lock()) step(*run);
        };
    }

    void begin(Duration limit) {
        auto self = shared_from_this();
        asio::use_service<RunsOfLoop<LoopRun>>(context).runs.insert(self);
        if (output) readOutput();
        if (watch) {
            watch->onEnd(context, [weak = weak_from_this()](int raw) {
                if (auto run = weak.lock()) run->ended(raw);
            });
        } else {
            // Without a watch nothing here would learn its end: stop the program now rather than leave it,
            // and answer with its own end when it had one.
            status = peekEnd(pid, gone);
            if (!status) {
                ::kill(-pid, SIGKILL);
                reapNow(pid);
                reaped = true;
                status = RunResult::unknownStatus;
            }
            if (control) control->closeInput();
            finish(*status, false);
            settle();
            return;
        }
        // Held to a few decades so the deadline can't overflow; a limit that isn't positive is already up.
        if (limit != noLimit)
            limitTimer = after(std::clamp(limit, Duration(0), Duration(1e9)), weakly([](LoopRun& r) { r.limitReached(); }));
    }

    void readOutput() {
        output->async_wait(asio::posix::stream_descriptor::wait_read,
                           [weak = weak_from_this()](const asio::error_code& ec) {
                               auto run = weak.lock();
                               if (!run || ec == asio::error::operation_aborted || !run->output) return;
                               if (!run->readSome(64) || ec) run->outputEnded();
                               else run->readOutput();
                           });
    }

    // Reads what the pipe holds now, at most `reads` times; false at its end (or when it failed).
    bool readSome(int reads) {
        char buffer[65536];
        for (int i = 0; i < reads && output; ++i) {
            ssize_t n = ::read(output->native_handle(), buffer, sizeof buffer);
            if (n > 0) {
                keepOutput(data, std::string_view(buffer, static_cast<size_t>(n)));
                if (onData) onData(std::string_view(buffer, static_cast<size_t>(n)));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            return n < 0 && errno == EAGAIN;
        }
        return true;
    }

    void outputEnded() {
        auto self = shared_from_this();
        closeOutput();
        if (status) finish(*status, false);
        settle();
    }

    void closeOutput() {
        if (!output) return;
        asio::error_code ignored;
        output->close(ignored);
        output.reset();
    }

    void ended(int raw) {
        auto self = shared_from_this();
        status = statusOfRaw(raw);
        if (raw < 0) gone = true;
        if (control) control->closeInput();
        if (!output)
            finish(*status, false);
        else
            // Children that keep the pipe open don't hold the answer back longer than this.
            drainTimer = after(drainFor, weakly([](LoopRun& r) {
                                   r.closeOutput();
                                   r.finish(*r.status, false);
                                   r.settle();
                               }));
        settle();
    }

    void limitReached() {
        auto self = shared_from_this();
        // What the program printed before its time ran out belongs to the answer.
        if (output) readSome(16);
        if (finish(RunResult::timeLimitStatus, true)) stop();
        settle();
    }

    // At most once; true when this call gave the answer.
    bool finish(int32_t code, bool timedOut) {
        if (answered) return false;
        answered = true;
        closeOutput();
        limitTimer.cancel();
        drainTimer.cancel();
        auto give = std::move(answer);
        answer = nullptr;
        std::string text = std::move(data);
        data.clear();
        give(RunResult{code, decodeWithReplacement(text), timedOut});
        return true;
    }

    void stop() {
        if (reaped || gone) return;
        ::kill(-pid, SIGTERM);
        if (killPending) return;
        killPending = true;
        killTimer = after(killAfter, weakly([](LoopRun& r) {
                              auto self = r.shared_from_this();
                              r.killPending = false;
                              if (!r.reaped && !r.gone) ::kill(-r.pid, SIGKILL);
                              r.settle();
                          }));
    }

    // Once answered, ended and owed no KILL: reaped, and let go of.
    void settle() {
        if (!answered || !status || killPending) return;
        if (!reaped && !gone && watch) watch->reap();
        reaped = true;
        if (control) control->ended();
        watch.reset();
        asio::use_service<RunsOfLoop<LoopRun>>(context).runs.erase(shared_from_this());
    }

    void requestStop() override {
        life->post(context.get_executor(), weakly([](LoopRun& r) {
                       auto self = r.shared_from_this();
                       r.stop();
                   }));
    }

    void passLimit() override {
        life->post(context.get_executor(), weakly([](LoopRun& r) { r.limitReached(); }));
    }

    asio::io_context& context;
    Clock* clock;
    std::shared_ptr<LoopLife> life;
    pid_t pid = 0;
    std::unique_ptr<ProcessExitWatch> watch;
    std::optional<asio::posix::stream_descriptor> output;
    std::shared_ptr<RunControl> control;
    RunData onData;
    std::function<void(RunResult)> answer;
    std::string data;
    bool answered = false;
    std::optional<int32_t> status;
    bool gone = false;
    bool reaped = false;
    bool killPending = false;
    TimerHandle limitTimer, killTimer, drainTimer;
};

}  // namespace

RunControl::~RunControl() { closeQuietly(input_); }

bool RunControl::send(std::string_view text) {
    int fd;
    {
        MutexLock guard(lock_);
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
    MutexLock guard(lock_);
    return pid_;
}

bool RunControl::stopRequested() const {
    MutexLock guard(lock_);
    return stopRequested_;
}

void RunControl::started(pid_t pid, int input, std::weak_ptr<RunStopper> run) {
    bool stop;
    {
        MutexLock guard(lock_);
        pid_ = pid;
        input_ = input;
        run_ = run;
        running_ = true;
        stop = stopRequested_;
    }
    if (stop)
        if (auto r = run.lock()) r->requestStop();
}

void RunControl::ended() {
    MutexLock guard(lock_);
    running_ = false;
}

void RunControl::closeInput() {
    int fd;
    {
        MutexLock guard(lock_);
        fd = std::exchange(input_, -1);
    }
    closeQuietly(fd);
}

void stopProcessGroup(RunControl& control) {
    std::weak_ptr<RunStopper> run;
    {
        MutexLock guard(control.lock_);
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

RunLimit startRun(asio::io_context& context, Clock* clock, const LaunchOptions& launch,
                  std::shared_ptr<RunControl> control, RunData onData, std::function<void(RunResult)> answer) {
    auto spawned = spawnChild(launch, control != nullptr);
    if (!spawned) {
        answer(RunResult{RunResult::couldNotStartStatus, "", false});
        return RunLimit();
    }
    auto run = std::make_shared<LoopRun>(context, clock);
    run->pid = spawned->pid;
    if (auto watch = ProcessExitWatch::open(spawned->pid)) run->watch = std::move(watch.value());
    if (spawned->output >= 0) run->output.emplace(context, spawned->output);
    run->control = control;
    run->onData = std::move(onData);
    run->answer = std::move(answer);
    if (control) control->started(spawned->pid, spawned->input, run);
    run->begin(launch.limit);
    return RunLimit(run);
}

RunResult runAndWait(const LaunchOptions& launch, const std::optional<std::string>& input, bool untilGone,
                     bool* inputTaken) {
    ExitGate& gate = ExitGate::shared();
    auto spawned = spawnChild(launch, input.has_value());
    if (!spawned) return RunResult{RunResult::couldNotStartStatus, "", false};
    const pid_t pid = spawned->pid;
    int output = spawned->output, in = spawned->input, pidfd = pidfdOpen(pid);
    std::string_view left = input ? std::string_view(*input) : std::string_view();
    if (in >= 0) ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) | O_NONBLOCK);
    // Held to a few decades so the deadline can't overflow; a limit that isn't positive is already up.
    const double seconds = launch.limit.count() > 0 ? std::min(launch.limit.count(), 1e9) : 0.0;
    const auto deadline =
        SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(Duration(seconds));
    std::string data;
    std::optional<int32_t> status;
    std::optional<SteadyClock::time_point> endedAt;
    bool gone = false;

    auto readSome = [&](int reads) {
        char buffer[65536];
        for (int i = 0; i < reads && output >= 0; ++i) {
            ssize_t n = ::read(output, buffer, sizeof buffer);
            if (n > 0) {
                keepOutput(data, std::string_view(buffer, static_cast<size_t>(n)));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0 || errno != EAGAIN) closeQuietly(output);
            return;
        }
    };
    auto writeSome = [&] {
        if (in < 0) return;
        if (left.empty()) {
            closeQuietly(in);
            return;
        }
        ssize_t n = writeOnceWithoutSigpipe(in, left);
        if (n > 0) left.remove_prefix(static_cast<size_t>(n));
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || left.empty()) closeQuietly(in);
    };
    writeSome();

    bool timedOut = false, exiting = false;
    for (;;) {
        auto now = SteadyClock::now();
        if (status && (output < 0 || now >= *endedAt + drainFor)) break;
        if (!status && now >= deadline) {
            readSome(16);
            timedOut = true;
            break;
        }
        std::optional<SteadyClock::time_point> next = status ? *endedAt + drainFor : deadline;
        // Without a pidfd the end is looked for now and then.
        if (!status && pidfd < 0) next = std::min(*next, now + std::chrono::milliseconds(50));
        pollfd fds[4];
        nfds_t count = 0;
        // The process's exit doesn't wait on the program: it ends the run as the limit would.
        const int exitAt = gate.exitSignal() >= 0 ? int(count) : -1;
        if (exitAt >= 0) fds[count++] = {gate.exitSignal(), POLLIN, 0};
        const int pidAt = !status && pidfd >= 0 ? int(count) : -1;
        if (pidAt >= 0) fds[count++] = {pidfd, POLLIN, 0};
        const int outAt = output >= 0 ? int(count) : -1;
        if (outAt >= 0) fds[count++] = {output, POLLIN, 0};
        const int inAt = in >= 0 ? int(count) : -1;
        if (inAt >= 0) fds[count++] = {in, POLLOUT, 0};
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
        if (::poll(fds, count, static_cast<int>(std::clamp<long long>(wait, 0, 60000))) < 0 && errno != EINTR) {
            // Nothing left to wait on reliably: end the program now rather than spin.
            if (!status) status = peekEnd(pid, gone);
            if (!status) {
                ::kill(-pid, SIGKILL);
                status = RunResult::unknownStatus;
            }
            break;
        }
        if (exitAt >= 0 && fds[exitAt].revents) {
            exiting = true;
            readSome(16);
            timedOut = !status;
            break;
        }
        if (outAt >= 0 && fds[outAt].revents) readSome(1);
        if (inAt >= 0 && fds[inAt].revents) writeSome();
        if (!status && (pidfd < 0 || (pidAt >= 0 && fds[pidAt].revents))) {
            status = peekEnd(pid, gone);
            if (status) {
                endedAt = SteadyClock::now();
                closeQuietly(in);
            }
        }
    }
    closeQuietly(output);
    closeQuietly(in);
    closeQuietly(pidfd);
    if (inputTaken) *inputTaken = left.empty();
    if (timedOut) {
        if (exiting) ::kill(-pid, SIGTERM);
        if (!untilGone || exiting) {
            SharedReaper::shared().adopt(pid, true, nullptr);
        } else {
            // The group gets its TERM and, 2 s later, its KILL here; the leader stays unreaped until then.
            ::kill(-pid, SIGTERM);
            const auto killAt = SteadyClock::now() + killAfter;
            while (SteadyClock::now() < killAt) ::poll(nullptr, 0, 20);
            ::kill(-pid, SIGKILL);
            reapNow(pid);
        }
        return RunResult{RunResult::timeLimitStatus, decodeWithReplacement(data), true};
    }
    if (!gone) reapNow(pid);
    return RunResult{*status, decodeWithReplacement(data), false};
}

bool launchDetached(const LaunchOptions& launch, std::function<void(int32_t)> ended,
                    std::shared_ptr<RunControl> control) {
    ExitGate::shared();
    LaunchOptions unread = launch;
    if (unread.output == LaunchOptions::Output::read) unread.output = LaunchOptions::Output::discard;
    auto spawned = spawnChild(unread, control != nullptr);
    if (!spawned) return false;
    auto child = SharedReaper::shared().adopt(spawned->pid, false, [control, ended = std::move(ended)](int32_t status) {
        if (control) {
            control->closeInput();
            control->ended();
        }
        if (ended) ended(status);
    });
    if (control) control->started(spawned->pid, spawned->input, child);
    return true;
}

}  // namespace velto::platform
