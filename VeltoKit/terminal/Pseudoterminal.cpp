#include "VeltoKit/terminal/Pseudoterminal.h"

#include "Platform/dispatch/ProcessExitWatch.h"
#include "Platform/foundation/ThreadAnnotations.h"

#include <asio.hpp>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

namespace velto::kit {

namespace {

constexpr std::size_t kReadChunk = 65536;
constexpr int kWriteWaitMs = 100;
constexpr auto kKillDelay = std::chrono::seconds(2);

winsize windowSize(TerminalSize size) {
    auto clamp16 = [](std::ptrdiff_t v) { return static_cast<unsigned short>(std::clamp<std::ptrdiff_t>(v, 0, 65535)); };
    winsize w{};
    w.ws_row = clamp16(size.rows);
    w.ws_col = clamp16(size.columns);
    return w;
}

// Closes every descriptor from 3 up; async-signal-safe, for a forked child.
void closeAllButTheStandardOnes() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    ::closefrom(3);
#else
    (void)::syscall(SYS_close_range, 3U, ~0U, 0);
#endif
}

// What waitpid gives, as the code that `ended` reports.
std::int32_t endedCode(int raw) {
    const int signal = raw & 0x7F;
    return signal != 0 ? signal + 128 : (raw >> 8) & 0xFF;
}

}  // namespace

// A serial queue: one thread runs what is posted, in order. Stopping it before its thread has started
// still stops it.
struct SerialQueue {
    asio::io_context context{1};
    asio::executor_work_guard<asio::io_context::executor_type> keepAlive = asio::make_work_guard(context);

    template <class F>
    void post(F&& work) {
        asio::post(context, std::forward<F>(work));
    }
    void run() { context.run(); }
    void stop() { context.stop(); }
};

// Lets the exit-watching thread, which may outlive the pseudoterminal, reach the io loop while it lives.
struct ExitMailbox {
    platform::Mutex lock;
    std::function<void()> deliver GUARDED_BY(lock);  // empty once released
};

struct Pseudoterminal::Core {
    pid_t pid = -1;
    platform::Mutex lock;
    int master GUARDED_BY(lock) = -1;
    std::shared_ptr<platform::ProcessExitWatch> reaper;
    std::shared_ptr<ExitMailbox> mailbox = std::make_shared<ExitMailbox>();

    platform::MainLoop& queue;
    platform::Clock& clock;
    std::shared_ptr<const Output> output;
    std::shared_ptr<const Ended> ended;
    // Set when the terminal goes: nothing more is reported, also what is already queued on the loop.
    std::shared_ptr<std::atomic<bool>> cutOff = std::make_shared<std::atomic<bool>>(false);

    SerialQueue io;      // "Pseudoterminal.io"
    SerialQueue writes;  // "Pseudoterminal.writes"
    std::optional<asio::posix::stream_descriptor> reader;  // on io; owns the master descriptor
    bool exited = false;                                      // io only
    std::thread ioThread;
    std::thread writesThread;
    std::thread watcher;

    Core(platform::MainLoop& queue, platform::Clock& clock, Output out, Ended end)
        : queue(queue),
          clock(clock),
          output(std::make_shared<const Output>(std::move(out))),
          ended(std::make_shared<const Ended>(std::move(end))) {}

    // Reads until the kernel has nothing more; true when reading has ended for good.
    bool readAvailable(std::vector<std::uint8_t>& collected) {
        std::vector<std::uint8_t> buffer(kReadChunk);
        for (;;) {
            int fd;
            {
                platform::MutexLock guard(lock);
                fd = master;
            }
            if (fd < 0) return true;
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n > 0) {
                collected.insert(collected.end(), buffer.begin(), buffer.begin() + n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN) {
                return false;
            } else {
                // 0, or EIO once the slave side has closed: the end of output.
                return true;
            }
        }
    }

    void deliverOutput(std::vector<std::uint8_t> bytes) {
        if (bytes.empty()) return;
        queue.post([out = output, cut = cutOff, bytes = std::move(bytes)]() mutable {
            if (!*cut) (*out)(std::move(bytes));
        });
    }

    void armReader() {
        if (!reader) return;
        reader->async_wait(asio::posix::stream_descriptor::wait_read, [this](const asio::error_code& ec) {
            if (ec) return;
            onReadable();
        });
    }

    void onReadable() {
        std::vector<std::uint8_t> collected;
        const bool over = readAvailable(collected);
        deliverOutput(std::move(collected));
        if (over) {
            cancelReader();
            onExit();
        } else {
            armReader();
        }
    }

    // On io: the master descriptor is closed here, and only here.
    void cancelReader() {
        {
            platform::MutexLock guard(lock);
            master = -1;
        }
        if (reader) {
            asio::error_code ignored;
            reader->close(ignored);
            reader.reset();
        }
    }

    void onExit() {
        if (exited) return;
        auto status = reaper->wait(std::chrono::seconds(0));
        if (!status) return;  // still running: the watcher will say when it ends
        exited = true;
        std::vector<std::uint8_t> rest;
        readAvailable(rest);
        deliverOutput(std::move(rest));
        cancelReader();
        // A status lost to someone else's wait is never reported.
        if (*status == -1 || *cutOff) return;
        queue.post([end = ended, cut = cutOff, code = endedCode(*status)] {
            if (!*cut) (*end)(code);
        });
    }

    void writeAll(const std::vector<std::uint8_t>& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            int fd;
            ssize_t n;
            int error;
            {
                platform::MutexLock guard(lock);
                fd = master;
                if (fd < 0) return;
                n = ::write(fd, bytes.data() + done, bytes.size() - done);
                error = errno;
                if (master < 0) return;
            }
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n == 0) return;
            if (error != EAGAIN && error != EINTR) return;
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, kWriteWaitMs);
        }
    }

    void stop() {
        if (reaper->reaped()) return;
        // Both are refused once the child has been reaped, so a reused pid is never hit.
        (void)reaper->signalGroup(SIGHUP);
        (void)reaper->signal(SIGHUP);
        {
            platform::MutexLock guard(lock);
            master = -1;  // writes, resizes and reads stop now; io closes the descriptor
        }
        io.post([this] { cancelReader(); });
        queue.post([&clock = clock, reaper = reaper] {
            clock.after(kKillDelay, [reaper] {
                if (reaper->reaped()) return;
                (void)reaper->signalGroup(SIGKILL);
                (void)reaper->signal(SIGKILL);
            }).release();
        });
    }
};

Pseudoterminal::Pseudoterminal(std::unique_ptr<Core> core) : core_(std::move(core)) {}

platform::Result<std::unique_ptr<Pseudoterminal>, PseudoterminalError> Pseudoterminal::start(
    const std::string& executable, const std::vector<std::string>& arguments, const platform::Environment& environment,
    const std::optional<std::string>& folder, TerminalSize size, platform::MainLoop& queue, platform::Clock& clock,
    Output output, Ended ended) {
    winsize window = windowSize(size);

    // Everything the child touches is made before fork: after it, only async-signal-safe calls.
    std::vector<std::string> environmentTexts = platform::environmentStrings(environment);
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : environmentTexts) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string path = executable;
    const std::optional<std::string> workingFolder = folder;
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigset_t emptySet;
    sigemptyset(&emptySet);

    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &window);
    if (pid < 0) return PseudoterminalError::couldNotStart(errno);
    if (pid == 0) {
        for (int sig = 1; sig <= 31; ++sig) {
            if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &defaultAction, nullptr);
        }
        ::sigprocmask(SIG_SETMASK, &emptySet, nullptr);
        // Only the terminal reaches the program, whatever else this process has open.
        closeAllButTheStandardOnes();
        if (workingFolder) (void)::chdir(workingFolder->c_str());
        ::execve(path.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }

    auto watch = platform::ProcessExitWatch::open(pid);
    if (!watch) {
        const int error = errno != 0 ? errno : ECHILD;
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        ::close(master);
        return PseudoterminalError::couldNotStart(error);
    }

    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);

    auto core = std::make_unique<Core>(queue, clock, std::move(output), std::move(ended));
    Core* c = core.get();
    c->pid = pid;
    {
        platform::MutexLock guard(c->lock);
        c->master = master;
    }
    c->reaper = std::shared_ptr<platform::ProcessExitWatch>(std::move(watch).value());
    c->reader.emplace(c->io.context, master);
    {
        platform::MutexLock guard(c->mailbox->lock);
        c->mailbox->deliver = [c] { c->io.post([c] { c->onExit(); }); };
    }

    c->io.post([c] { c->armReader(); });
    // The process-exit source: waits (and reaps) off the io thread, then hands the end to io. After
    // release it goes on waiting, so the child never stays a zombie.
    c->watcher = std::thread([reaper = c->reaper, mailbox = c->mailbox] {
        reaper->wait();
        platform::MutexLock guard(mailbox->lock);
        if (mailbox->deliver) mailbox->deliver();
    });
    // A child that ended before the watcher ran is still seen.
    c->io.post([c] { c->onExit(); });
    c->ioThread = std::thread([c] { c->io.run(); });
    c->writesThread = std::thread([c] { c->writes.run(); });
    return std::unique_ptr<Pseudoterminal>(new Pseudoterminal(std::move(core)));
}

Pseudoterminal::~Pseudoterminal() {
    Core& c = *core_;
    // Cut off first: the child's end, which the stop below may bring at once, is not reported.
    *c.cutOff = true;
    {
        platform::MutexLock guard(c.mailbox->lock);
        c.mailbox->deliver = nullptr;
    }
    c.stop();
    {
        platform::MutexLock guard(c.lock);
        c.master = -1;
    }
    c.io.stop();
    c.writes.stop();
    c.ioThread.join();
    c.writesThread.join();
    c.watcher.detach();
    if (c.reader) {
        asio::error_code ignored;
        c.reader->close(ignored);
        c.reader.reset();
    }
}

pid_t Pseudoterminal::pid() const { return core_->pid; }

void Pseudoterminal::write(std::string_view bytes) {
    write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void Pseudoterminal::write(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    Core* c = core_.get();
    c->writes.post([c, bytes = std::vector<std::uint8_t>(bytes.begin(), bytes.end())] { c->writeAll(bytes); });
}

void Pseudoterminal::resize(TerminalSize size) {
    const winsize window = windowSize(size);
    platform::MutexLock guard(core_->lock);
    if (core_->master >= 0) (void)::ioctl(core_->master, TIOCSWINSZ, &window);
}

void Pseudoterminal::stop() { core_->stop(); }

LoginShell loginShell(const platform::Environment& environment) {
    std::string executable = "/bin/zsh";
    if (auto it = environment.find("SHELL"); it != environment.end() && !it->second.empty()) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(it->second, ec) && ::access(it->second.c_str(), X_OK) == 0) {
            executable = it->second;
        }
    }
    std::string name = std::filesystem::path(executable).filename().string();
    return LoginShell{executable, {name, "-l"}};
}

platform::Environment shellEnvironment(platform::Environment environment) {
    environment["TERM"] = "xterm-256color";
    environment.erase("COLORTERM");
    environment["TERM_PROGRAM"] = "Velto";
    environment.try_emplace("LANG", "en_US.UTF-8");
    for (auto it = environment.begin(); it != environment.end();) {
        const std::string& name = it->first;
        if (name.starts_with("DYLD_") || name.starts_with("__XPC_") || name == "OS_ACTIVITY_DT_MODE") {
            it = environment.erase(it);
        } else {
            ++it;
        }
    }
    return environment;
}

}  // namespace velto::kit
