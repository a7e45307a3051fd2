#include "VeltoConnect/app/OneCopy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <poll.h>
#include <unistd.h>

#include <asio/posix/stream_descriptor.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <map>

#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/PinnedProcess.h"
#include "Platform/dispatch/ProcessFiles.h"
#include "Platform/dispatch/Task.h"
#include "Platform/foundation/BundleFacts.h"
#include "Platform/foundation/PrivateFolder.h"
#include "Platform/foundation/Sha256.h"
#include "VeltoConnect/app/ConnectLaunch.h"
#include "VeltoConnect/app/PlaceRecord.h"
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

// This copy as a holder or newcomer is compared with it: its program, and its bundle's identifier.
struct Self {
    fs::path program;
    std::optional<platform::FileId> file;
    std::optional<std::string> identifier;
};

Self selfOf(const OneCopy::Terms& terms) {
    Self out;
    out.program = terms.program.empty() ? platform::programFileOf(::getpid()).value_or(fs::path()) : terms.program;
    if (!out.program.empty()) out.file = platform::FileId::at(out.program);
    out.identifier = terms.identifier;
    return out;
}

// Whether process `pid` runs this program: the file now at its path, as a later start does, or the one that
// was there when it started, as a copy does whose file an update swapped since.
bool runsProgram(pid_t pid, const Self& self) {
    if (pid <= 0 || self.program.empty()) return false;
    if (self.file && platform::mapsFile(pid, *self.file)) return true;
    const auto file = platform::programFileOf(pid);
    return file && *file == self.program;
}

// Whether process `pid` is a copy of this app: its record or its program says so. An update moves the old
// bundle aside, to the rollback folder, or deletes it; a copy of an older version, which writes no record,
// is still named by the bundle its program lies in.
bool isThisApp(pid_t pid, const std::optional<PlaceRecord>& record, const Self& self) {
    // A copy that is ending has let go of its program before its lock: its record still tells.
    if (record && record->app == self.identifier) return true;
    if (runsProgram(pid, self)) return true;
    if (!self.identifier) return false;
    const auto file = platform::programFileOf(pid);
    return file && platform::BundleFacts::at(platform::bundlePathOf(*file)).identifier() == self.identifier;
}

// Whether the newcomer on `fd` is a copy of this app. Any program of this user can reach the socket, as any
// web page can open an address; only another copy of this one carries a "--start" its person typed. The
// copy waits for the answer, so the process looked at is still the one that connected.
bool fromProgram(int fd, const Self& self) {
    const auto peer = peerOf(fd);
    return peer && isThisApp(peer->pid, std::nullopt, self);
}

// A process that holds the place's lock, pinned so that a signal can only reach the one that was looked at.
struct Holder {
    platform::PinnedProcess process;
    // It is a copy of this app.
    bool ours = false;
    // What it wrote into the lock file.
    std::optional<PlaceRecord> record;
};

// Process `pid`, pinned, when it holds the place's lock on `file`: looked at again once it is pinned.
std::optional<Holder> pinnedHolder(int lock, pid_t pid, platform::FileId file, const Self& self) {
    if (pid <= 1 || pid == ::getpid()) return std::nullopt;
    auto pinned = platform::PinnedProcess::pin(pid);
    if (!pinned || !platform::holdsLock(pid, file)) return std::nullopt;
    auto record = PlaceRecord::of(lock, pid);
    const bool ours = isThisApp(pid, record, self);
    return Holder{std::move(*pinned), ours, std::move(record)};
}

// The processes, other than this one, that hold the place's lock, those of this app first. The socket names
// whoever called listen(), which may be gone or hold nothing: the holder is found by the lock, as the
// kernel's list of locks names it (`likely` first), else by the processes' fdinfo.
std::vector<Holder> holdersOf(int lock, platform::FileId file, const Self& self, std::optional<pid_t> likely = std::nullopt) {
    std::vector<Holder> out;
    std::vector<pid_t> first = platform::lockHolders(file);
    if (likely && std::find(first.begin(), first.end(), *likely) == first.end()) first.insert(first.begin(), *likely);
    for (pid_t pid : first)
        if (auto holder = pinnedHolder(lock, pid, file, self)) out.push_back(std::move(*holder));
    if (out.empty())
        for (pid_t pid : platform::lockHoldersByScan(file))
            if (auto holder = pinnedHolder(lock, pid, file, self)) out.push_back(std::move(*holder));
    std::stable_partition(out.begin(), out.end(), [](const Holder& h) { return h.ours; });
    return out;
}

// What a holder says once it has a newcomer's whole message (for a start, once it has looked at who asks).
// A hang-up without it is no hand-over: the holder is ending.
constexpr std::string_view answerWord = "taken\n";

// The known words of a whole message, a line each; unknown ones are left out. A start from anything but
// another copy of this program opens the welcome window, as the address's start does.
std::vector<std::string> wordsOf(const std::string& message, int fd, const Self& self) {
    std::vector<std::string> out;
    std::optional<bool> copy;
    for (std::size_t start = 0, end; start < message.size(); start = end + 1) {
        end = message.find('\n', start);
        if (end == std::string::npos) end = message.size();
        std::string word = message.substr(start, end - start);
        if (word == askName(ConnectAsk::start)) {
            if (!copy) copy = fromProgram(fd, self);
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

// The holder's answer on `fd`, waited for up to `limit` (0 looks once); bounded by the answer's length,
// whatever the holder sends. A holder `pid` still at work when the limit runs out (its processor time grew
// meanwhile) gets the limit again, up to `busyLimit` in all: a copy that is starting on a busy machine
// answers once its loop runs, while a stopped or blocked one uses no processor time.
Handed::Heard answerOf(int fd, std::optional<pid_t> pid, platform::Duration limit) {
    using namespace std::chrono;
    const auto slice = duration_cast<steady_clock::duration>(duration<double>(limit.count()));
    const auto start = steady_clock::now();
    const auto last = start + std::max(slice, duration_cast<steady_clock::duration>(duration<double>(OneCopy::busyLimit.count())));
    auto until = start + slice;
    auto worked = pid && limit.count() > 0 ? platform::processorTicksOf(*pid) : std::nullopt;
    std::string said;
    char buffer[16];
    while (said.size() < answerWord.size()) {
        const auto left = std::max<long long>(0, duration_cast<milliseconds>(until - steady_clock::now()).count());
        pollfd readable{fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            const auto now = worked ? platform::processorTicksOf(*pid) : std::nullopt;
            if (!now || *now <= *worked || until >= last) return Handed::Heard::silence;
            worked = now;
            until = std::min(last, until + slice);
            continue;
        }
        if (ready < 0) break;
        const ssize_t n = ::recv(fd, buffer, answerWord.size() - said.size(), MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) break;
        said.append(buffer, static_cast<std::size_t>(n));
    }
    return said == answerWord ? Handed::Heard::answer : Handed::Heard::hangUp;
}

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
                out.heard = answerOf(fd, out.pid, answer);
            }
        }
    ::close(fd);
    return out;
}

// The same, for a holder that may not listen yet: tried again as the socket is made or its rights are set
// (the last step of listening), within `limit`.
Handed handOverOnceHeard(const fs::path& socketPath, const fs::path& runtime, int folder, const std::vector<std::string>& asks,
                         platform::Duration limit) {
    using namespace std::chrono;
    const auto until = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(limit.count()));
    const int made = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (made >= 0) (void)::inotify_add_watch(made, runtime.c_str(), IN_CREATE | IN_ATTRIB | IN_MOVED_TO);
    Handed out;
    for (;;) {
        const duration<double> left = until - steady_clock::now();
        out = handOver(socketPath, folder, asks, platform::Duration{std::max(0.0, left.count())});
        if (out.heard != Handed::Heard::nothing || made < 0) break;
        const auto wait = duration_cast<milliseconds>(until - steady_clock::now()).count();
        pollfd changed{made, POLLIN, 0};
        if (wait <= 0 || ::poll(&changed, 1, static_cast<int>(std::min<long long>(wait, 1 << 30))) <= 0) break;
        char events[4096];
        while (::read(made, events, sizeof events) > 0) {
        }
    }
    if (made >= 0) ::close(made);
    return out;
}

// Whether every one of `holders` ends within `limit`, woken by each end.
bool allEnd(const std::vector<Holder>& holders, platform::Duration limit) {
    using namespace std::chrono;
    const auto until = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(limit.count()));
    for (const Holder& holder : holders) {
        const duration<double> left = until - steady_clock::now();
        if (!holder.process.endsWithin(platform::Duration{std::max(0.0, left.count())})) return false;
    }
    return true;
}

// Ends the stuck holders, asking first; whether the place is this copy's then. Once they have ended, the
// place is free, or another start took it meanwhile.
bool endStuck(int lock, const std::vector<Holder>& holders, platform::Duration limit) {
    if (holders.empty()) return false;
    for (const Holder& holder : holders) {
        holder.process.signal(SIGTERM);
        // A stopped one wakes to hear it.
        holder.process.signal(SIGCONT);
    }
    if (!allEnd(holders, limit)) {
        for (const Holder& holder : holders) holder.process.signal(SIGKILL);
        (void)allEnd(holders, OneCopy::endLimit);
    }
    return ::flock(lock, LOCK_EX | LOCK_NB) == 0;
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
    struct LastWords {
        fs::path socket;
        std::atomic<bool> bound{false};
    };

    int lock = -1;
    bool taken = false;
    int socket = -1;
    fs::path runtime;
    Self self;
    PlaceRecord record;
    // What a copy beside hands the holder it finds at a look.
    std::vector<std::string> asks;
    fs::path socketPath;
    std::shared_ptr<LastWords> lastWords = std::make_shared<LastWords>();
    std::shared_ptr<void> watch;
    platform::TimerHandle look;
    platform::Task looking;

    // Listens on the place's socket, once the lock is this copy's.
    void bind() {
        // The lock is ours, so a socket left there belongs to a copy that is gone.
        ::unlink(lastWords->socket.c_str());
        // The socket's address goes through the folder when its path is too long for one.
        const int folder = ::open(runtime.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        auto address = addressOf(lastWords->socket, folder);
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const bool bound = address && fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0 &&
                           ::listen(fd, 8) == 0;
        if (folder >= 0) ::close(folder);
        // Holding the lock still keeps a second copy out; it just can't hand over its asks.
        if (!bound) {
            if (fd >= 0) ::close(fd);
            return;
        }
        ::chmod(lastWords->socket.c_str(), 0600);
        socket = fd;
        socketPath = lastWords->socket;
        lastWords->bound = true;
    }

    // The lock is this copy's: it holds the place and listens.
    void takePlace() {
        taken = true;
        record = PlaceRecord::ofThisProcess(self.identifier);
        record.write(lock);
        bind();
    }

    ~State() {
        // The watch goes first: it reads the socket closed below.
        watch.reset();
        look.cancel();
        looking.cancel();
        if (socket >= 0) {
            lastWords->bound = false;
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
    using Outcome = Claim::Outcome;
    Claim out;
    if (!platform::isPrivateFolder(runtime)) return out;
    const std::string stem = "velto-connect-" + placeKey(bundle);
    const fs::path lockPath = runtime / (stem + ".lock");
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0) return out;
    const auto lockFile = platform::FileId::of(lock);
    if (!lockFile) {
        ::close(lock);
        return out;
    }
    auto state = std::make_shared<State>();
    state->lock = lock;
    state->runtime = runtime;
    state->self = selfOf(terms);
    state->asks = asks;
    state->lastWords->socket = runtime / (stem + ".sock");
    const auto outcome = [&](Outcome what, std::optional<pid_t> other) {
        out.outcome = what;
        out.other = other;
        if (what == Outcome::took || what == Outcome::tookFromStuck || what == Outcome::tookFromEnding) state->takePlace();
        if (what != Outcome::handedOver) out.copy.emplace(OneCopy(std::move(state)));
        return std::move(out);
    };
    const auto firstOf = [](const std::vector<Holder>& holders, std::optional<pid_t> otherwise) {
        return holders.empty() ? otherwise : std::optional<pid_t>(holders.front().process.pid());
    };
    if (::flock(lock, LOCK_EX | LOCK_NB) == 0) return outcome(Outcome::took, std::nullopt);

    const int folder = ::open(runtime.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const auto done = [&](Claim claimed) {
        if (folder >= 0) ::close(folder);
        return claimed;
    };
    using Heard = Handed::Heard;
    const Handed handed = handOver(state->lastWords->socket, folder, asks, terms.answer);
    if (handed.heard == Heard::answer)
        return done(outcome(Outcome::handedOver, firstOf(holdersOf(lock, *lockFile, state->self, handed.pid), handed.pid)));
    std::vector<Holder> holders = holdersOf(lock, *lockFile, state->self, handed.pid);
    const Holder* first = holders.empty() ? nullptr : &holders.front();
    const int firstEnd = first ? first->process.descriptor() : -1;
    bool stuck = handed.heard == Heard::silence;
    if (first && first->ours && first->record && first->record->installingUntil) {
        // It puts an update in place at quit: waited for within its own bound, then it is stuck.
        const auto left = std::clamp(*first->record->installingUntil - platform::timeSinceBoot(), platform::Duration{0}, longestInstall);
        if (platform::lockWithin(lock, lockPath, left, firstEnd))
            return done(outcome(Outcome::tookFromEnding, first->process.pid()));
        stuck = true;
    } else if (!stuck) {
        // Hung up, or not listening: an ending holder lets go of the place at once.
        if (platform::lockWithin(lock, lockPath, terms.letGo, firstEnd))
            return done(outcome(Outcome::tookFromEnding, handed.pid ? handed.pid : firstOf(holders, std::nullopt)));
        holders = holdersOf(lock, *lockFile, state->self);
        // An older version's answer is its hang-up; a copy of this app that can't listen still runs.
        if (!holders.empty() && holders.front().ours) return done(outcome(Outcome::handedOver, holders.front().process.pid()));
        if (holders.empty() && handed.heard == Heard::hangUp) return done(outcome(Outcome::handedOver, handed.pid));
        return done(outcome(Outcome::besideStranger, firstOf(holders, handed.pid)));
    }
    const auto other = firstOf(holders, handed.pid);
    std::erase_if(holders, [](const Holder& h) { return !h.ours; });
    if (holders.empty()) return done(outcome(Outcome::besideStranger, other));
    if (endStuck(lock, holders, terms.end)) return done(outcome(Outcome::tookFromStuck, other));
    // Another start may have taken the place as this one ended its holder: it listens a moment later.
    if (const Handed again = handOverOnceHeard(state->lastWords->socket, runtime, folder, asks, answerLimit); again.heard == Heard::answer)
        return done(outcome(Outcome::handedOver, firstOf(holdersOf(lock, *lockFile, state->self, again.pid), again.pid)));
    return done(outcome(Outcome::besideStuck, other));
}

OneCopy::Start OneCopy::start(const platform::Environment& env, const fs::path& bundle, const std::vector<std::string>& asks) {
    using Outcome = Claim::Outcome;
    Start out;
    auto runtime = platform::runtimeFolder(env);
    if (!runtime) {
        appLog().error("No private folder for this app's lock could be had, so another copy may run beside this one.");
        return out;
    }
    auto claim = OneCopy::claim(*runtime, bundle, asks, {.identifier = platform::BundleFacts::at(bundle).identifier()});
    const int other = claim.other.value_or(0);
    if (claim.copy) out.place.emplace(std::move(*claim.copy));
    if (out.place && out.place->holds() && out.place->listener() < 0)
        appLog().error("This process of the app can't listen in %{public}s, so later copies from here can't hand it their asks.",
                       runtime->string());
    switch (claim.outcome) {
    case Outcome::took:
        break;
    case Outcome::tookFromStuck:
        appLog().notice("Another process of this app (pid %{public}d) didn't answer within %{public}d s, so this one ended it and took its place.",
                        other, static_cast<int>(answerLimit.count()));
        break;
    case Outcome::tookFromEnding:
        appLog().notice("Another process of this app (pid %{public}d) ended as this one started, so this one took its place.", other);
        break;
    case Outcome::handedOver:
        appLog().notice("Another process of this app (pid %{public}d) was already running from here, so this one quit.", other);
        out.quit = true;
        break;
    case Outcome::besideStuck:
        appLog().error("Another process of this app (pid %{public}d) didn't answer and couldn't be ended, so this one runs beside it "
                       "and takes its place once it comes free.",
                       other);
        break;
    case Outcome::besideStranger:
        if (other > 0)
            appLog().error("Process %{public}d (%{public}s), which isn't this app, holds this app's place and doesn't answer, so this one "
                           "runs beside it and takes the place once it comes free.",
                           other, platform::executablePath(other).value_or("a program that can't be seen").c_str());
        else
            appLog().error("A process that can't be seen holds this app's place and doesn't answer, so this one runs beside it and "
                           "takes the place once it comes free.");
        break;
    case Outcome::unusable:
        appLog().error("Couldn't take this app's place in %{public}s, so another copy may run beside this one.", runtime->string());
        break;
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
    return [words = state_->lastWords] {
        if (words->bound) ::unlink(words->socket.c_str());
    };
}

namespace {

// The holder's watch: the listener, and each newcomer whose message is still coming.
struct Watch {
    struct Newcomer {
        asio::posix::stream_descriptor socket;
        std::string message;
        platform::TimerHandle limit;
    };

    Watch(asio::io_context& context, int watched, int listener, Self self, platform::Clock& clock,
              std::function<void(std::vector<std::string>)> onAsks)
        : readable(context, watched), listener(listener), self(std::move(self)), clock(clock), onAsks(std::move(onAsks)) {}

    asio::posix::stream_descriptor readable;
    int listener;
    Self self;
    platform::Clock& clock;
    std::function<void(std::vector<std::string>)> onAsks;
    std::map<std::uint64_t, std::unique_ptr<Newcomer>> newcomers;
    std::uint64_t next = 0;
};

void readFrom(const std::shared_ptr<Watch>& listening, std::uint64_t id);

// Reads what the newcomer has sent so far; heard once it hangs up, dropped when it says too much.
void readMore(Watch& l, std::uint64_t id) {
    auto it = l.newcomers.find(id);
    if (it == l.newcomers.end()) return;
    Watch::Newcomer& newcomer = *it->second;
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
            whole ? wordsOf(newcomer.message, newcomer.socket.native_handle(), l.self) : std::vector<std::string>{};
        if (whole) (void)::send(newcomer.socket.native_handle(), answerWord.data(), answerWord.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        l.newcomers.erase(it);
        if (whole) l.onAsks(std::move(words));
        return;
    }
}

void readFrom(const std::shared_ptr<Watch>& listening, std::uint64_t id) {
    auto it = listening->newcomers.find(id);
    if (it == listening->newcomers.end()) return;
    it->second->socket.async_wait(asio::posix::stream_descriptor::wait_read,
                                  [weak = std::weak_ptr<Watch>(listening), id](std::error_code ec) {
                                      auto l = weak.lock();
                                      if (!l || ec) return;
                                      readMore(*l, id);
                                      readFrom(l, id);
                                  });
}

void arm(const std::shared_ptr<Watch>& listening) {
    listening->readable.async_wait(asio::posix::stream_descriptor::wait_read,
                                   [weak = std::weak_ptr<Watch>(listening)](std::error_code ec) {
                                       auto l = weak.lock();
                                       if (!l || ec) return;
                                       for (int fd; (fd = acceptNewcomer(l->listener, SOCK_NONBLOCK)) >= 0;) {
                                           const std::uint64_t id = l->next++;
                                           auto newcomer = std::make_unique<Watch::Newcomer>(
                                               Watch::Newcomer{asio::posix::stream_descriptor(l->readable.get_executor(), fd), {}, {}});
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
    auto listening = std::make_shared<Watch>(loop.context(), watched, state.socket, state.self, clock, std::move(onAsks));
    arm(listening);
    state.watch = listening;
}

// Looks at the place every `lookEvery`: takes it once it came free, and hands this copy's asks to a holder
// that answers (off the loop, which the answer's wait would hold up).
void lookAtLock(const std::shared_ptr<OneCopy::State>& state, platform::MainLoop& loop, platform::Clock& clock,
                platform::BackgroundPool& pool, OneCopy::Hooks hooks) {
    state->look = clock.after(OneCopy::lookEvery, [weak = std::weak_ptr<OneCopy::State>(state), &loop, &clock, &pool, hooks] {
        auto held = weak.lock();
        if (!held) return;
        if (::flock(held->lock, LOCK_EX | LOCK_NB) == 0) {
            held->takePlace();
            appLog().notice("This app's place came free, so this process took it.");
            watchSocket(*held, loop, clock, hooks.onAsks);
            return;
        }
        held->looking = platform::spawn(loop, [](std::weak_ptr<OneCopy::State> weak, platform::MainLoop& loop, platform::Clock& clock,
                                                platform::BackgroundPool& pool, OneCopy::Hooks hooks, fs::path socket, fs::path runtime,
                                                std::vector<std::string> asks) -> asio::awaitable<void> {
            const Handed handed = co_await pool.run([socket, runtime, asks] {
                const int folder = ::open(runtime.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                Handed out = handOver(socket, folder, asks, OneCopy::answerLimit);
                if (folder >= 0) ::close(folder);
                return out;
            });
            auto held = weak.lock();
            if (!held) co_return;
            if (handed.heard == Handed::Heard::answer) {
                appLog().notice("Another process of this app (pid %{public}d) now holds this app's place and took this one's asks, so this one quit.",
                                handed.pid.value_or(0));
                if (hooks.onHandedOver) hooks.onHandedOver();
                co_return;
            }
            lookAtLock(held, loop, clock, pool, hooks);
        }(weak, loop, clock, pool, hooks, held->lastWords->socket, held->runtime, held->asks));
    });
}

}  // namespace

void OneCopy::listen(platform::MainLoop& loop, platform::Clock& clock, platform::BackgroundPool& pool, Hooks hooks) {
    if (!state_) return;
    if (state_->taken) {
        watchSocket(*state_, loop, clock, std::move(hooks.onAsks));
        return;
    }
    lookAtLock(state_, loop, clock, pool, std::move(hooks));
}

void OneCopy::installing(platform::Duration bound) {
    if (!state_ || !state_->taken) return;
    // Newcomers are heard no more: they find no socket, read the bound and wait for this copy to end.
    state_->watch.reset();
    if (state_->socket >= 0) {
        state_->lastWords->bound = false;
        ::close(state_->socket);
        ::unlink(state_->socketPath.c_str());
        state_->socket = -1;
    }
    state_->record.installingUntil = platform::timeSinceBoot() + std::clamp(bound, platform::Duration{0}, longestInstall);
    state_->record.write(state_->lock);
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
        words = wordsOf(message, fd, state_->self);
        (void)::send(fd, answerWord.data(), answerWord.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    ::close(fd);
    return words;
}

}  // namespace velto::connect
