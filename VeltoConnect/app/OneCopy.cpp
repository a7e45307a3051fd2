#include "VeltoConnect/app/OneCopy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <asio/posix/stream_descriptor.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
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

// Whether process `pid` runs this very program.
bool runsThisProgram(pid_t pid) {
    if (pid <= 0) return false;
    struct stat own {}, theirs {};
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    return ::stat("/proc/self/exe", &own) == 0 && ::stat(exe.c_str(), &theirs) == 0 && sameFile(own, theirs);
}

// Whether the newcomer on `fd` runs this very program. Any program of this user can reach the socket, as
// any web page can open an address; only another copy of this one carries a "--start" its person typed.
// The copy waits for the hang-up, so the process looked at is still the one that connected.
bool fromThisProgram(int fd) {
    const auto peer = peerOf(fd);
    return peer && runsThisProgram(peer->pid);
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
    Pinned(pid_t pid, int fd) : pid(pid), fd(fd) {}
    Pinned(Pinned&& other) noexcept : pid(other.pid), fd(std::exchange(other.fd, -1)) {}
    Pinned& operator=(Pinned&&) = delete;
    ~Pinned() {
        if (fd >= 0) ::close(fd);
    }
    void signal(int number) const { ::syscall(SYS_pidfd_send_signal, fd, number, nullptr, 0); }
};

// The processes, other than this one, that run this program and hold the place's lock on `file`. Only
// these may be ended: the socket names whoever called listen(), which may be gone or hold nothing.
std::vector<Pinned> holdersOf(const struct stat& file) {
    std::vector<Pinned> out;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        pid_t pid = 0;
        const auto [rest, problem] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (problem != std::errc() || rest != name.data() + name.size() || pid <= 1 || pid == ::getpid()) continue;
        if (!runsThisProgram(pid)) continue;
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (fd < 0) continue;
        Pinned pinned(pid, fd);
        // Looked at once it is pinned: still this program, and holding the lock.
        if (runsThisProgram(pid) && holdsLock(pid, file)) out.push_back(std::move(pinned));
    }
    return out;
}

// The known words of a whole message, a line each; unknown ones are left out. A start from anything but
// another copy of this program opens the welcome window, as the address's start does.
std::vector<std::string> wordsOf(const std::string& message, int fd) {
    std::vector<std::string> out;
    std::optional<bool> copy;
    for (std::size_t start = 0, end; start < message.size(); start = end + 1) {
        end = message.find('\n', start);
        if (end == std::string::npos) end = message.size();
        std::string word = message.substr(start, end - start);
        if (word == askName(ConnectAsk::start)) {
            if (!copy) copy = fromThisProgram(fd);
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
    std::optional<pid_t> pid;
    // The holder took the message and hung up.
    bool answered = false;
};

// Asks the holder's socket who it is, hands over the asks and waits for the holder to hang up: a holder
// that doesn't within the answer limit is stuck.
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
            if (sendAll(fd, message) && ::shutdown(fd, SHUT_WR) == 0) {
                // A holder hangs up once it has the message (for a start, once it has looked at who asks).
                setTimeout(fd, SO_RCVTIMEO, answer);
                char byte;
                ssize_t n;
                while ((n = ::recv(fd, &byte, 1, 0)) > 0 || (n < 0 && errno == EINTR)) {
                }
                out.answered = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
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

OneCopy::Claim OneCopy::claim(const fs::path& runtime, const fs::path& bundle, const std::vector<std::string>& asks,
                              platform::Duration answer, platform::Duration end) {
    Claim out;
    if (!platform::isPrivateFolder(runtime)) {
        out.unusable = true;
        return out;
    }
    const std::string stem = "velto-connect-" + placeKey(bundle);
    const fs::path lockPath = runtime / (stem + ".lock");
    const fs::path socketPath = runtime / (stem + ".sock");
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
    // The socket's address goes through the folder when its path is too long for one.
    const int folder = ::open(runtime.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const auto done = [&] {
        if (folder >= 0) ::close(folder);
        return std::move(out);
    };
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        const Handed handed = handOver(socketPath, folder, asks, answer);
        // Stuck, or never listening: a holder that can't be reached is taken over only when it is known.
        out.unanswered = handed.pid && !handed.answered;
        // Who holds the place when the socket didn't answer for it: the one to end, or to name.
        const std::vector<Pinned> holders = handed.answered ? std::vector<Pinned>{} : holdersOf(lockFile);
        out.other = holders.empty() ? handed.pid : std::optional<pid_t>(holders.front().pid);
        if (!out.unanswered || !endStuck(lock, holders, end)) {
            ::close(lock);
            return done();
        }
    }
    // The lock is ours, so a socket left there belongs to a copy that is gone.
    ::unlink(socketPath.c_str());
    auto address = addressOf(socketPath, folder);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (!address || fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0 ||
        ::listen(fd, 8) != 0) {
        if (fd >= 0) ::close(fd);
        // Holding the lock still keeps a second copy out; it just can't hand over its asks.
        out.held.emplace(OneCopy(lock, -1, fs::path()));
        return done();
    }
    ::chmod(socketPath.c_str(), 0600);
    out.held.emplace(OneCopy(lock, fd, socketPath));
    return done();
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
    } else if (claim.unanswered) {
        appLog().error("Another process of this app (pid %{public}d) didn't answer and couldn't be ended, so this one runs beside it.",
                       other);
    } else if (claim.unusable) {
        appLog().error("Couldn't take this app's place in %{public}s, so another copy may run beside this one.", runtime->string());
    } else {
        appLog().notice("Another process of this app (pid %{public}d) was already running from here, so this one quit.", other);
        out.quit = true;
    }
    return out;
}

OneCopy::OneCopy(OneCopy&& other) noexcept
    : lock_(std::exchange(other.lock_, -1)), socket_(std::exchange(other.socket_, -1)),
      socketPath_(std::exchange(other.socketPath_, fs::path())), listening_(std::move(other.listening_)) {}

namespace {

// The holder's watch: the listener, and each newcomer whose message is still coming.
struct Listening {
    struct Newcomer {
        asio::posix::stream_descriptor socket;
        std::string message;
        platform::TimerHandle limit;
    };

    Listening(asio::io_context& context, int watched, int listener, platform::Clock& clock,
              std::function<void(std::vector<std::string>)> onAsks)
        : readable(context, watched), listener(listener), clock(clock), onAsks(std::move(onAsks)) {}

    asio::posix::stream_descriptor readable;
    int listener;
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
            whole ? wordsOf(newcomer.message, newcomer.socket.native_handle()) : std::vector<std::string>{};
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

}  // namespace

void OneCopy::listen(platform::MainLoop& loop, platform::Clock& clock, std::function<void(std::vector<std::string>)> onAsks) {
    if (socket_ < 0) return;
    const int watched = ::dup(socket_);
    if (watched < 0) return;
    auto listening = std::make_shared<Listening>(loop.context(), watched, socket_, clock, std::move(onAsks));
    arm(listening);
    listening_ = listening;
}

OneCopy::~OneCopy() {
    // The watch goes first: it reads the socket closed below.
    listening_.reset();
    if (socket_ >= 0) {
        ::close(socket_);
        ::unlink(socketPath_.c_str());
    }
    if (lock_ >= 0) ::close(lock_);
}

std::optional<std::vector<std::string>> OneCopy::take() {
    if (socket_ < 0) return std::nullopt;
    const int fd = acceptNewcomer(socket_, 0);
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
    if (message.size() <= largestMessage) words = wordsOf(message, fd);
    ::close(fd);
    return words;
}

}  // namespace velto::connect
