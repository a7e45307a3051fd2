#include "VeltoConnect/app/OneCopy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <asio/posix/stream_descriptor.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/BundleFacts.h"
#include "Platform/foundation/PrivateFolder.h"
#include "Platform/foundation/Sha256.h"
#include "VeltoConnect/app/ConnectLaunch.h"
#include "VeltoConnect/log/AppLog.h"

namespace velto::connect {

namespace fs = std::filesystem;

namespace {

// The address of the socket at `path`. A path too long for an address is reached through its folder, open
// as `folder`: "/proc/self/fd/<folder>/<name>" names the same socket in a few bytes.
std::optional<sockaddr_un> addressOf(const fs::path& path, int folder) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string text = path.string();
    if (text.size() >= sizeof(address.sun_path) && folder >= 0)
        text = "/proc/self/fd/" + std::to_string(folder) + "/" + path.filename().string();
    if (text.size() >= sizeof(address.sun_path)) return std::nullopt;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

std::optional<ucred> peerOf(int fd) {
    ucred cred{};
    socklen_t size = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return std::nullopt;
    return cred;
}

void setTimeout(int fd, int option, platform::Duration limit) {
    const auto micros = static_cast<long>(limit.count() * 1e6);
    timeval bound{micros / 1000000, micros % 1000000};
    ::setsockopt(fd, SOL_SOCKET, option, &bound, sizeof(bound));
}

// A newcomer of this user, accepted from the listener; -1 when none is waiting, or for another user's,
// which is hung up on.
int acceptNewcomer(int listener, int flags) {
    for (;;) {
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | flags);
        if (fd < 0 && errno == ECONNABORTED) continue;
        if (fd < 0) return -1;
        if (auto peer = peerOf(fd); peer && peer->uid == ::geteuid()) return fd;
        ::close(fd);
    }
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The path of this program's file, as the terms name it or as this process runs it.
fs::path programOf(const OneCopy::Terms& terms) {
    if (!terms.program.empty()) return terms.program;
    return platform::programFileOf(::getpid()).value_or(fs::path());
}

// Whether process `pid` runs `program`: the file now at its path, as a later start does, or the one that was
// there when it started, as a copy does whose file an update swapped since.
bool runsProgram(pid_t pid, const fs::path& program) {
    if (pid <= 0 || program.empty()) return false;
    struct stat own {}, theirs {};
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    if (::stat(program.c_str(), &own) == 0 && ::stat(exe.c_str(), &theirs) == 0 && sameFile(own, theirs)) return true;
    const auto file = platform::programFileOf(pid);
    return file && *file == program;
}

// Whether the newcomer on `fd` runs this program. Any program of this user can reach the socket, as any
// web page can open an address; only another copy of this one carries a "--start" its person typed. The
// copy waits for the answer, so the process looked at is still the one that connected.
bool fromProgram(int fd, const fs::path& program) {
    const auto peer = peerOf(fd);
    return peer && runsProgram(peer->pid, program);
}

// Whether process `pid` holds the lock on `file`: one of its descriptors of the file carries it.
bool holdsLock(pid_t pid, const struct stat& file) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code ec;
    for (fs::directory_iterator it(proc + "/fd", ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        if (::stat(it->path().c_str(), &st) != 0 || !sameFile(st, file)) continue;
        std::ifstream info(proc + "/fdinfo/" + it->path().filename().string());
        for (std::string line; std::getline(info, line);)
            if (line.rfind("lock:", 0) == 0 && line.find("FLOCK") != std::string::npos) return true;
    }
    return false;
}

// A process held by a pidfd, so that a signal can only reach the one that was looked at, never a newer
// process that took its pid meanwhile.
struct Pinned {
    pid_t pid = 0;
    int fd = -1;
    // It runs this program.
    bool ours = false;
    Pinned(pid_t pid, int fd, bool ours) : pid(pid), fd(fd), ours(ours) {}
    Pinned(Pinned&& other) noexcept : pid(other.pid), fd(std::exchange(other.fd, -1)), ours(other.ours) {}
    Pinned& operator=(Pinned&& other) noexcept {
        std::swap(pid, other.pid);
        std::swap(fd, other.fd);
        std::swap(ours, other.ours);
        return *this;
    }
    ~Pinned() {
        if (fd >= 0) ::close(fd);
    }
    void signal(int number) const { ::syscall(SYS_pidfd_send_signal, fd, number, nullptr, 0); }
};

// Process `pid`, pinned, when it holds the place's lock on `file`.
std::optional<Pinned> pinnedHolder(pid_t pid, const struct stat& file, const fs::path& program) {
    if (pid <= 1 || pid == ::getpid() || !holdsLock(pid, file)) return std::nullopt;
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return std::nullopt;
    Pinned pinned(pid, fd, false);
    // Looked at again once it is pinned: still holding the lock, and running what it ran.
    if (!holdsLock(pid, file)) return std::nullopt;
    pinned.ours = runsProgram(pid, program);
    return pinned;
}

// The processes that took a lock on `file`, as the kernel's list of locks names them: the one that holds
// it, unless it handed its descriptor down and went.
std::vector<pid_t> lockTakers(const struct stat& file) {
    std::vector<pid_t> out;
    std::ifstream locks("/proc/locks");
    const std::string inode = ":" + std::to_string(file.st_ino);
    char device[32];
    std::snprintf(device, sizeof device, "%02x:%02x", major(file.st_dev), minor(file.st_dev));
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF"; a waiter's line has "->" after the number.
    for (std::string line; std::getline(locks, line) && out.size() < 16;) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, where;
        if (!(fields >> number >> kind >> mode >> access >> pid >> where) || kind != "FLOCK") continue;
        if (where != device + inode) continue;
        pid_t taker = 0;
        if (std::from_chars(pid.data(), pid.data() + pid.size(), taker).ec == std::errc()) out.push_back(taker);
    }
    return out;
}

// The processes, other than this one, that hold the place's lock on `file`, those that run `program` first.
// The socket names whoever called listen(), which may be gone or hold nothing: the holder is found by the
// lock. With `one`, the first found is enough: `likely` and the lock's takers are looked at first.
std::vector<Pinned> holdersOf(const struct stat& file, const fs::path& program, bool one = false,
                              std::optional<pid_t> likely = std::nullopt) {
    std::vector<Pinned> out;
    if (one) {
        std::vector<pid_t> first = lockTakers(file);
        if (likely) first.insert(first.begin(), *likely);
        for (pid_t pid : first)
            if (auto pinned = pinnedHolder(pid, file, program)) {
                out.push_back(std::move(*pinned));
                return out;
            }
    }
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        pid_t pid = 0;
        const auto [rest, problem] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (problem != std::errc() || rest != name.data() + name.size()) continue;
        if (auto pinned = pinnedHolder(pid, file, program)) out.push_back(std::move(*pinned));
    }
    std::stable_partition(out.begin(), out.end(), [](const Pinned& p) { return p.ours; });
    return out;
}

// What a holder says once it has a newcomer's whole message (for a start, once it has looked at who asks).
// A hang-up without it is no hand-over: the holder is ending.
constexpr std::string_view answerWord = "taken\n";

// The known words of a whole message, a line each; unknown ones are left out. A start from anything but
// another copy of this program opens the welcome window, as the address's start does.
std::vector<std::string> wordsOf(const std::string& message, int fd, const fs::path& program) {
    std::vector<std::string> out;
    std::optional<bool> copy;
    for (std::size_t start = 0, end; start < message.size(); start = end + 1) {
        end = message.find('\n', start);
        if (end == std::string::npos) end = message.size();
        std::string word = message.substr(start, end - start);
        if (word == askName(ConnectAsk::start)) {
            if (!copy) copy = fromProgram(fd, program);
            if (!*copy) word = askName(ConnectAsk::welcome);
        }
        if (word == "reopen" || askNamed(word)) out.push_back(std::move(word));
    }
    return out;
}

bool sendAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

struct Handed {
    // Who listened on the socket.
    std::optional<pid_t> pid;
    enum class Heard {
        // No one listens there.
        nothing,
        // The holder took the asks.
        answer,
        // The holder hung up, or its socket went, without an answer.
        hangUp,
        // The holder said nothing within the answer limit.
        silence,
    } heard = Heard::nothing;
};

// Asks the holder's socket who it is, hands over the asks and waits for the holder's answer: a holder that
// doesn't answer within the answer limit is stuck.
Handed handOver(const fs::path& socketPath, int folder, const std::vector<std::string>& asks, platform::Duration answer) {
    Handed out;
    auto address = addressOf(socketPath, folder);
    if (!address) return out;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return out;
    setTimeout(fd, SO_SNDTIMEO, OneCopy::readLimit);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0)
        if (auto peer = peerOf(fd); peer && peer->uid == ::geteuid()) {
            out.pid = peer->pid;
            std::string message;
            for (const auto& ask : asks.empty() ? std::vector<std::string>{"reopen"} : asks) message += ask + "\n";
            out.heard = Handed::Heard::hangUp;
            if (sendAll(fd, message) && ::shutdown(fd, SHUT_WR) == 0) {
                setTimeout(fd, SO_RCVTIMEO, answer);
                std::string said;
                char buffer[16];
                ssize_t n = 0;
                // Bounded by the answer's length, whatever the holder sends.
                while (said.size() < answerWord.size()) {
                    n = ::recv(fd, buffer, answerWord.size() - said.size(), 0);
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) break;
                    said.append(buffer, static_cast<std::size_t>(n));
                }
                if (said == answerWord) out.heard = Handed::Heard::answer;
                else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) out.heard = Handed::Heard::silence;
            }
        }
    ::close(fd);
    return out;
}

// Whether the lock came free within `limit`, looking every 20 ms.
bool lockWithin(int lock, platform::Duration limit) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                              std::chrono::duration<double>(limit.count()));
    for (;;) {
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        ::usleep(20000);
    }
}

// Ends the stuck holders, asking first; whether the place came free.
bool endStuck(int lock, const std::vector<Pinned>& holders, platform::Duration limit) {
    if (holders.empty()) return false;
    for (const Pinned& holder : holders) {
        holder.signal(SIGTERM);
        // A stopped one wakes to hear it.
        holder.signal(SIGCONT);
    }
    if (lockWithin(lock, limit)) return true;
    for (const Pinned& holder : holders) holder.signal(SIGKILL);
    return lockWithin(lock, limit);
}

}  // namespace

std::string OneCopy::placeKey(const fs::path& bundle) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(bundle, ec);
    if (ec) resolved = bundle.lexically_normal();
    std::string text = resolved.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    // Hashed here rather than by the crypto library, which would be loaded and set up at every start.
    return platform::sha256Hex(text).substr(0, 32);
}

// The place of one copy: its lock, and its socket once it holds the lock.
struct OneCopy::State {
    // What the last words need, which may outlive the copy.
    struct Listening {
        fs::path socket;
        std::atomic<bool> bound{false};
    };

    int lock = -1;
    bool taken = false;
    int socket = -1;
    fs::path runtime;
    fs::path program;
    fs::path socketPath;
    std::shared_ptr<Listening> listening = std::make_shared<Listening>();
    std::shared_ptr<void> watch;
    platform::TimerHandle look;

    // Listens on the place's socket, once the lock is this copy's.
    void bind() {
        // The lock is ours, so a socket left there belongs to a copy that is gone.
        ::unlink(listening->socket.c_str());
        // The socket's address goes through the folder when its path is too long for one.
        const int folder = ::open(runtime.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        auto address = addressOf(listening->socket, folder);
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const bool bound = address && fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0 &&
                           ::listen(fd, 8) == 0;
        if (folder >= 0) ::close(folder);
        // Holding the lock still keeps a second copy out; it just can't hand over its asks.
        if (!bound) {
            if (fd >= 0) ::close(fd);
            return;
        }
        ::chmod(listening->socket.c_str(), 0600);
        socket = fd;
        socketPath = listening->socket;
        listening->bound = true;
    }

    ~State() {
        // The watch goes first: it reads the socket closed below.
        watch.reset();
        look.cancel();
        if (socket >= 0) {
            listening->bound = false;
            ::close(socket);
            ::unlink(socketPath.c_str());
        }
        if (lock >= 0) ::close(lock);
    }
};

OneCopy::Claim OneCopy::claim(const fs::path& runtime, const fs::path& bundle, const std::vector<std::string>& asks) {
    return claim(runtime, bundle, asks, Terms{});
}

OneCopy::Claim OneCopy::claim(const fs::path& runtime, const fs::path& bundle, const std::vector<std::string>& asks,
                              const Terms& terms) {
    Claim out;
    if (!platform::isPrivateFolder(runtime)) {
        out.unusable = true;
        return out;
    }
    const std::string stem = "velto-connect-" + placeKey(bundle);
    const fs::path lockPath = runtime / (stem + ".lock");
    int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat lockFile {};
    if (lock >= 0 && ::fstat(lock, &lockFile) != 0) {
        ::close(lock);
        lock = -1;
    }
    if (lock < 0) {
        out.unusable = true;
        return out;
    }
    auto state = std::make_shared<State>();
    state->lock = lock;
    state->runtime = runtime;
    state->program = programOf(terms);
    state->listening->socket = runtime / (stem + ".sock");
    const auto take = [&] {
        state->taken = true;
        state->bind();
        out.held.emplace(OneCopy(std::move(state)));
        return std::move(out);
    };
    const auto beside = [&] {
        out.beside.emplace(OneCopy(std::move(state)));
        return std::move(out);
    };
    if (::flock(lock, LOCK_EX | LOCK_NB) == 0) return take();

    const int folder = ::open(runtime.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const Handed handed = handOver(state->listening->socket, folder, asks, terms.answer);
    if (folder >= 0) ::close(folder);
    using Heard = Handed::Heard;
    if (handed.heard == Heard::answer) {
        const auto holders = holdersOf(lockFile, state->program, true, handed.pid);
        out.other = holders.empty() ? handed.pid : std::optional<pid_t>(holders.front().pid);
        return out;
    }
    if (handed.heard == Heard::silence) {
        out.unanswered = true;
        std::vector<Pinned> holders = holdersOf(lockFile, state->program);
        out.other = holders.empty() ? handed.pid : std::optional<pid_t>(holders.front().pid);
        std::erase_if(holders, [](const Pinned& p) { return !p.ours; });
        if (endStuck(lock, holders, terms.end)) return take();
        out.stranger = holders.empty();
        return beside();
    }
    // Hung up, or not listening: an ending holder lets go of the place at once. One that never listened is
    // named by the lock while it still holds it.
    if (!handed.pid)
        if (const auto holders = holdersOf(lockFile, state->program, true); !holders.empty()) out.other = holders.front().pid;
    if (lockWithin(lock, terms.letGo)) {
        out.letGo = true;
        if (handed.pid) out.other = handed.pid;
        return take();
    }
    const auto holders = holdersOf(lockFile, state->program, true);
    out.other = holders.empty() ? handed.pid : std::optional<pid_t>(holders.front().pid);
    // An older version's answer is its hang-up; a copy of this program that can't listen still runs.
    if (handed.heard == Heard::hangUp || (!holders.empty() && holders.front().ours)) return out;
    out.stranger = true;
    return beside();
}

OneCopy::Start OneCopy::start(const platform::Environment& env, const fs::path& bundle, const std::vector<std::string>& asks) {
    Start out;
    auto runtime = platform::runtimeFolder(env);
    if (!runtime) {
        appLog().error("No private folder for this app's lock could be had, so another copy may run beside this one.");
        return out;
    }
    auto claim = OneCopy::claim(*runtime, bundle, asks);
    const int other = claim.other.value_or(0);
    if (claim.held) {
        out.place.emplace(std::move(*claim.held));
        if (out.place->listener() < 0)
            appLog().error("This process of the app can't listen in %{public}s, so later copies from here can't hand it their asks.",
                           runtime->string());
        if (claim.unanswered)
            appLog().notice("Another process of this app (pid %{public}d) didn't answer within %{public}d s, so this one ended it and took its place.",
                            other, static_cast<int>(answerLimit.count()));
        else if (claim.letGo)
            appLog().notice("Another process of this app (pid %{public}d) ended as this one started, so this one took its place.", other);
    } else if (claim.beside) {
        out.place.emplace(std::move(*claim.beside));
        if (claim.stranger && other > 0)
            appLog().error("Process %{public}d (%{public}s), which isn't this app, holds this app's place and doesn't answer, so this one "
                           "runs beside it and takes the place once it comes free.",
                           other, platform::executablePath(other).value_or("a program that can't be seen").c_str());
        else if (claim.stranger)
            appLog().error("A process that can't be seen holds this app's place and doesn't answer, so this one runs beside it and "
                           "takes the place once it comes free.");
        else
            appLog().error("Another process of this app (pid %{public}d) didn't answer and couldn't be ended, so this one runs beside it "
                           "and takes its place once it comes free.",
                           other);
    } else if (claim.unusable) {
        appLog().error("Couldn't take this app's place in %{public}s, so another copy may run beside this one.", runtime->string());
    } else {
        appLog().notice("Another process of this app (pid %{public}d) was already running from here, so this one quit.", other);
        out.quit = true;
    }
    return out;
}

OneCopy::OneCopy(OneCopy&& other) noexcept = default;
OneCopy::~OneCopy() = default;

bool OneCopy::holds() const { return state_ && state_->taken; }
int OneCopy::listener() const { return state_ ? state_->socket : -1; }

const fs::path& OneCopy::socketPath() const {
    static const fs::path none;
    return state_ ? state_->socketPath : none;
}

std::function<void()> OneCopy::lastWords() const {
    if (!state_) return [] {};
    return [listening = state_->listening] {
        if (listening->bound) ::unlink(listening->socket.c_str());
    };
}

namespace {

// The holder's watch: the listener, and each newcomer whose message is still coming.
struct Listening {
    struct Newcomer {
        asio::posix::stream_descriptor socket;
        std::string message;
        platform::TimerHandle limit;
    };

    Listening(asio::io_context& context, int watched, int listener, fs::path program, platform::Clock& clock,
              std::function<void(std::vector<std::string>)> onAsks)
        : readable(context, watched), listener(listener), program(std::move(program)), clock(clock), onAsks(std::move(onAsks)) {}

    asio::posix::stream_descriptor readable;
    int listener;
    fs::path program;
    platform::Clock& clock;
    std::function<void(std::vector<std::string>)> onAsks;
    std::map<std::uint64_t, std::unique_ptr<Newcomer>> newcomers;
    std::uint64_t next = 0;
};

void readFrom(const std::shared_ptr<Listening>& listening, std::uint64_t id);

// Reads what the newcomer has sent so far; heard once it hangs up, dropped when it says too much.
void readMore(Listening& l, std::uint64_t id) {
    auto it = l.newcomers.find(id);
    if (it == l.newcomers.end()) return;
    Listening::Newcomer& newcomer = *it->second;
    char buffer[512];
    for (;;) {
        ssize_t n = ::recv(newcomer.socket.native_handle(), buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n > 0) {
            newcomer.message.append(buffer, static_cast<std::size_t>(n));
            if (newcomer.message.size() <= OneCopy::largestMessage) continue;
        }
        // Hung up, failed or too long: the newcomer is done either way.
        const bool whole = n == 0 && newcomer.message.size() <= OneCopy::largestMessage;
        std::vector<std::string> words =
            whole ? wordsOf(newcomer.message, newcomer.socket.native_handle(), l.program) : std::vector<std::string>{};
        if (whole) (void)::send(newcomer.socket.native_handle(), answerWord.data(), answerWord.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        l.newcomers.erase(it);
        if (whole) l.onAsks(std::move(words));
        return;
    }
}

void readFrom(const std::shared_ptr<Listening>& listening, std::uint64_t id) {
    auto it = listening->newcomers.find(id);
    if (it == listening->newcomers.end()) return;
    it->second->socket.async_wait(asio::posix::stream_descriptor::wait_read,
                                  [weak = std::weak_ptr<Listening>(listening), id](std::error_code ec) {
                                      auto l = weak.lock();
                                      if (!l || ec) return;
                                      readMore(*l, id);
                                      readFrom(l, id);
                                  });
}

void arm(const std::shared_ptr<Listening>& listening) {
    listening->readable.async_wait(asio::posix::stream_descriptor::wait_read,
                                   [weak = std::weak_ptr<Listening>(listening)](std::error_code ec) {
                                       auto l = weak.lock();
                                       if (!l || ec) return;
                                       for (int fd; (fd = acceptNewcomer(l->listener, SOCK_NONBLOCK)) >= 0;) {
                                           const std::uint64_t id = l->next++;
                                           auto newcomer = std::make_unique<Listening::Newcomer>(
                                               Listening::Newcomer{asio::posix::stream_descriptor(l->readable.get_executor(), fd), {}, {}});
                                           newcomer->limit = l->clock.after(OneCopy::readLimit, [weak, id] {
                                               if (auto held = weak.lock()) held->newcomers.erase(id);
                                           });
                                           l->newcomers.emplace(id, std::move(newcomer));
                                           readFrom(l, id);
                                       }
                                       arm(l);
                                   });
}

void watchSocket(OneCopy::State& state, platform::MainLoop& loop, platform::Clock& clock,
                 std::function<void(std::vector<std::string>)> onAsks) {
    if (state.socket < 0 || state.watch) return;
    const int watched = ::fcntl(state.socket, F_DUPFD_CLOEXEC, 0);
    if (watched < 0) return;
    auto listening = std::make_shared<Listening>(loop.context(), watched, state.socket, state.program, clock, std::move(onAsks));
    arm(listening);
    state.watch = listening;
}

// Looks at the lock every `lookEvery`, and takes the place once it came free.
void lookAtLock(const std::shared_ptr<OneCopy::State>& state, platform::MainLoop& loop, platform::Clock& clock,
                std::function<void(std::vector<std::string>)> onAsks) {
    state->look = clock.after(OneCopy::lookEvery, [weak = std::weak_ptr<OneCopy::State>(state), &loop, &clock, onAsks] {
        auto held = weak.lock();
        if (!held) return;
        if (::flock(held->lock, LOCK_EX | LOCK_NB) != 0) {
            lookAtLock(held, loop, clock, onAsks);
            return;
        }
        held->taken = true;
        held->bind();
        appLog().notice("This app's place came free, so this process took it.");
        watchSocket(*held, loop, clock, onAsks);
    });
}

}  // namespace

void OneCopy::listen(platform::MainLoop& loop, platform::Clock& clock, std::function<void(std::vector<std::string>)> onAsks) {
    if (!state_) return;
    if (state_->taken) {
        watchSocket(*state_, loop, clock, std::move(onAsks));
        return;
    }
    lookAtLock(state_, loop, clock, std::move(onAsks));
}

std::optional<std::vector<std::string>> OneCopy::take() {
    if (!state_ || state_->socket < 0) return std::nullopt;
    const int fd = acceptNewcomer(state_->socket, 0);
    if (fd < 0) return std::nullopt;
    setTimeout(fd, SO_RCVTIMEO, readLimit);
    std::string message;
    char buffer[512];
    for (;;) {
        ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        message.append(buffer, static_cast<std::size_t>(n));
        if (message.size() > largestMessage) break;
    }
    std::optional<std::vector<std::string>> words;
    if (message.size() <= largestMessage) {
        words = wordsOf(message, fd, state_->program);
        (void)::send(fd, answerWord.data(), answerWord.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    ::close(fd);
    return words;
}

}  // namespace velto::connect
