/*
 * Lets one copy per bundle place run at a time, using a file lock, and passes a later copy's asks
 * to the first over a Unix socket. claim() tries the lock: the winner binds the socket and
 * receives a OneCopy to keep, the loser writes its asks to that socket and learns the holder's
 * pid. The holder then calls listen(), which waits on the main loop and has takeFrom() read one
 * connection per wake-up. The lock alone decides who is first; the socket file is created and
 * removed under it.
 */
#include "VeltoConnect/OneCopy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <asio/posix/stream_descriptor.hpp>

#include <cerrno>
#include <cstring>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/PrivateFolder.h"
#include "VeltoConnect/ConnectLaunch.h"

namespace velto::connect {

namespace fs = std::filesystem;

namespace {

// sun_path is a fixed array that also needs room for the closing zero, hence >=. A path that
// doesn't fit is turned down, since a shortened one would name a different socket.
std::optional<sockaddr_un> addressOf(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof(address.sun_path)) return std::nullopt;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

// The kernel supplies these credentials, so they don't depend on anything the peer writes.
std::optional<ucred> peerOf(int fd) {
    ucred cred{};
    socklen_t size = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return std::nullopt;
    return cred;
}

// Limits each blocking call in the chosen direction to 0.5 s (500000 microseconds); it is not a
// limit on the whole message.
void setTimeout(int fd, int option) {
    timeval limit{0, 500000};
    ::setsockopt(fd, SOL_SOCKET, option, &limit, sizeof(limit));
}

bool sendAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        // send() may take just part of the text, so done moves on by what was accepted.
        // MSG_NOSIGNAL makes a closed peer an error return here instead of a SIGPIPE that would
        // end the process.
        ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Asks the holder's socket who it is and hands over the asks.
std::optional<pid_t> handOver(const fs::path& socketPath, const std::vector<std::string>& asks) {
    auto address = addressOf(socketPath);
    if (!address) return std::nullopt;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    setTimeout(fd, SO_SNDTIMEO);
    std::optional<pid_t> pid;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0)
        if (auto peer = peerOf(fd); peer && peer->uid == ::geteuid()) {
            // Set before the sending, so the caller learns the holder's pid even when the asks
            // don't get through.
            pid = peer->pid;
            std::string message;
            // Without asks the word "reopen" goes out, so the holder still hears of the second
            // start. The newline after each ask is what takeFrom() splits on.
            for (const auto& ask : asks.empty() ? std::vector<std::string>{"reopen"} : asks) message += ask + "\n";
            (void)sendAll(fd, message);
        }
    ::close(fd);
    return pid;
}

}  // namespace

// Turns the bundle's location into a fixed-length name for the lock and socket files. Links are
// resolved first, so two routes to one bundle share a key, while copies in different places get
// different ones.
std::string OneCopy::placeKey(const fs::path& bundle) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(bundle, ec);
    if (ec) resolved = bundle.lexically_normal();
    std::string text = resolved.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    // Each byte gives two digits, 0xa7 becoming "a7", so the loop stops after 16 of the digest's
    // 32 bytes with 32 characters. That keeps the socket path short enough for sun_path more
    // often.
    for (unsigned int i = 0; i < size && out.size() < 32; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

OneCopy::Claim OneCopy::claim(const fs::path& runtime, const fs::path& bundle, const std::vector<std::string>& asks) {
    Claim out;
    if (!platform::isPrivateFolder(runtime)) {
        out.unusable = true;
        return out;
    }
    const std::string stem = "velto-connect-" + placeKey(bundle);
    const fs::path lockPath = runtime / (stem + ".lock");
    const fs::path socketPath = runtime / (stem + ".sock");
    // O_CLOEXEC matters for the lock: a program started from here would otherwise inherit the
    // descriptor and hold the lock after this copy ended. The file itself stays on disk; what
    // counts is the flock on it.
    int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0) {
        out.unusable = true;
        return out;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        // Stays empty when the holder's socket can't be reached or belongs to another user.
        out.other = handOver(socketPath, asks);
        return out;
    }
    // The lock is ours, so a socket left there belongs to a copy that is gone.
    ::unlink(socketPath.c_str());
    auto address = addressOf(socketPath);
    // Non-blocking, so that accept4() in takeFrom() returns at once when a connection has vanished
    // by then, instead of stalling the main loop.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (!address || fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0 ||
        ::listen(fd, 8) != 0) {
        if (fd >= 0) ::close(fd);
        // Holding the lock still keeps a second copy out; it just can't hand over its asks.
        out.held.emplace(OneCopy(lock, -1, fs::path()));
        return out;
    }
    ::chmod(socketPath.c_str(), 0600);
    out.held.emplace(OneCopy(lock, fd, socketPath));
    return out;
}

// The source is left with -1 for both descriptors and an empty path, so its destructor neither
// closes nor unlinks what now belongs here.
OneCopy::OneCopy(OneCopy&& other) noexcept
    : lock_(std::exchange(other.lock_, -1)), socket_(std::exchange(other.socket_, -1)),
      socketPath_(std::exchange(other.socketPath_, fs::path())), listening_(std::move(other.listening_)) {}

namespace {

// readable owns a duplicate descriptor and serves for waiting; listener is the original number,
// still owned by OneCopy, on which connections are accepted.
struct Listening {
    asio::posix::stream_descriptor readable;
    int listener;
    std::function<void(std::vector<std::string>)> onAsks;
};

// One async_wait reports once, so the handler arms the next. It holds a weak pointer: when OneCopy
// drops its Listening, the handler finds nothing and the chain ends.
void arm(const std::shared_ptr<Listening>& listening, std::optional<std::vector<std::string>> (*take)(int)) {
    listening->readable.async_wait(asio::posix::stream_descriptor::wait_read,
                                   [weak = std::weak_ptr<Listening>(listening), take](std::error_code ec) {
                                       auto l = weak.lock();
                                       if (!l || ec) return;
                                       if (auto asks = take(l->listener)) l->onAsks(std::move(*asks));
                                       arm(l, take);
                                   });
}

}  // namespace

void OneCopy::listen(platform::MainLoop& loop, std::function<void(std::vector<std::string>)> onAsks) {
    if (socket_ < 0) return;
    // The stream descriptor closes what it is given, so it gets a duplicate and socket_ remains
    // for the destructor to close.
    const int watched = ::dup(socket_);
    if (watched < 0) return;
    auto listening = std::make_shared<Listening>(
        Listening{asio::posix::stream_descriptor(loop.context(), watched), socket_, std::move(onAsks)});
    arm(listening, &OneCopy::takeFrom);
    listening_ = listening;
}

OneCopy::~OneCopy() {
    // The watch goes first: it reads the socket closed below.
    listening_.reset();
    if (socket_ >= 0) {
        ::close(socket_);
        ::unlink(socketPath_.c_str());
    }
    // Released last: if the lock went before the unlink, a new copy could bind its socket at this
    // path and have it removed here.
    if (lock_ >= 0) ::close(lock_);
}

// Gives nothing when there is no connection, the peer is another user or the message is too large.
// A readable message without a known word gives an empty list, which still reaches onAsks.
std::optional<std::vector<std::string>> OneCopy::takeFrom(int listener) {
    if (listener < 0) return std::nullopt;
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::vector<std::string>> out;
    if (auto peer = peerOf(fd); peer && peer->uid == ::geteuid()) {
        setTimeout(fd, SO_RCVTIMEO);
        std::string message;
        char buffer[512];
        for (;;) {
            ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n < 0 && errno == EINTR) continue;
            // Zero is the sender closing its end, the normal finish. A timeout also lands here,
            // and what arrived before it is still used.
            if (n <= 0) break;
            message.append(buffer, static_cast<std::size_t>(n));
            if (message.size() > largestMessage) break;
        }
        if (message.size() <= largestMessage) {
            out.emplace();
            for (std::size_t start = 0, end; start < message.size(); start = end + 1) {
                end = message.find('\n', start);
                // A last word without a newline still counts.
                if (end == std::string::npos) end = message.size();
                const std::string word = message.substr(start, end - start);
                if (word == "reopen" || askNamed(word)) out->push_back(word);
            }
        }
    }
    ::close(fd);
    return out;
}

}  // namespace velto::connect
