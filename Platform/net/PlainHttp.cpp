/*
 * Carries out one plain http exchange over a non-blocking socket, from dialling to the last byte
 * of the reply. plainHttpExchange checks the request, then takes a Line through a fixed order:
 * start, connect, the owner check when there is an Authorization header, and only then the sends.
 * A ReplyReader pulls bytes through its source's receive and passes head and body to the Transfer,
 * so the same parser also runs over ready-made pieces. The Line's waits share one poll loop, which
 * joins the deadlines with the cancelling wake-up. Steps report failure as an optional error,
 * where an empty one means go on.
 */
#include "Platform/net/PlainHttp.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/ThreadAnnotations.h"

namespace velto::platform {
namespace {

using SteadyClock = std::chrono::steady_clock;
using http::Outcome;
using http::Transfer;

// A head longer than this is refused, as curl refuses one.
constexpr std::size_t maxHeadBytes = 100 * 1024;

TransportError failure(TransportCode code, std::string detail) { return TransportError{code, std::move(detail)}; }

// Sole owner of a descriptor: copying is barred because two owners would close the same number
// twice, the second time perhaps another file's. -1 means nothing to close.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// The argument points at the descriptor's number, so that int must stay alive for as long as it is
// registered. The event is never read back here, so once written it stays readable and later polls
// on it return at once.
void wakeEvent(void* fd) {
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(*static_cast<int*>(fd), &one, sizeof one);
}

// The host and port to dial: the address's own, or where a "HOST:PORT:TO-HOST:TO-PORT" entry sends it.
struct Dial {
    std::string host;
    int port = 80;
};

std::string_view withoutBrackets(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

// Splits "HOST:PORT:TO-HOST:TO-PORT", where a host may be an IPv6 number in brackets.
std::optional<std::vector<std::string>> connectToParts(std::string_view entry) {
    std::vector<std::string> parts;
    while (parts.size() < 4) {
        std::string_view part;
        if (!entry.empty() && entry.front() == '[') {
            auto close = entry.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            part = entry.substr(0, close + 1);
            entry.remove_prefix(close + 1);
        } else {
            auto colon = entry.find(':');
            part = entry.substr(0, colon);
            entry.remove_prefix(colon == std::string_view::npos ? entry.size() : colon);
        }
        parts.emplace_back(part);
        if (parts.size() < 4) {
            if (entry.empty() || entry.front() != ':') return std::nullopt;
            entry.remove_prefix(1);
        }
    }
    if (!entry.empty()) return std::nullopt;
    return parts;
}

Dial dialFor(const HttpSession::Options& options, const Url& url) {
    Dial dial{std::string(withoutBrackets(url.host())), url.port().value_or(80)};
    for (const auto& entry : options.connectTo) {
        auto parts = connectToParts(entry);
        if (!parts) continue;
        const auto& [host, port, toHost, toPort] = std::tie((*parts)[0], (*parts)[1], (*parts)[2], (*parts)[3]);
        if (!host.empty() && !http::sameName(withoutBrackets(host), dial.host)) continue;
        if (!port.empty() && port != std::to_string(dial.port)) continue;
        if (!toHost.empty()) dial.host = std::string(withoutBrackets(toHost));
        if (!toPort.empty()) dial.port = std::atoi(toPort.c_str());
        break;
    }
    return dial;
}

// The addresses of a host, shared with the thread that looks a name up.
struct Lookup {
    Mutex lock;
    std::string host;
    std::string port;
    int rc GUARDED_BY(lock) = EAI_AGAIN;
    addrinfo* found GUARDED_BY(lock) = nullptr;
    Descriptor ready{::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)};

    explicit Lookup(const Dial& dial) : host(dial.host), port(std::to_string(dial.port)) {}
    // Runs when the last holder lets go, which may be the lookup's thread after the exchange has
    // given up; the address list is freed only here.
    ~Lookup() {
        if (found) ::freeaddrinfo(found);
    }

    // A number needs no resolver: answered at once.
    bool numeric() {
        auto answer = resolve(AI_NUMERICSERV | AI_NUMERICHOST);
        if (answer.first != 0) return false;
        MutexLock g(lock);
        rc = 0;
        found = answer.second;
        return true;
    }
    void run() {
        // The resolver may take long, so it is called without the lock. The answer is stored
        // before the event is written, so whoever wakes up finds it there.
        auto answer = resolve(AI_NUMERICSERV);
        MutexLock g(lock);
        rc = answer.first;
        found = answer.second;
        wakeEvent(&ready.fd);
    }

private:
    std::pair<int, addrinfo*> resolve(int flags) const {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = flags;
        addrinfo* out = nullptr;
        int code = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &out);
        if (code != 0) out = nullptr;
        return {code, out};
    }
};

// One exchange's socket, its limits and its wake-up.
class Line {
public:
    Line(const HttpSession::Options& options, HttpSession::Exchange& exchange, const HttpRequest& request,
         Transfer& transfer, bool streaming)
        : ex_(exchange), t_(transfer) {
        // Zero and negative times count as one millisecond. The connecting limit is the smallest
        // of the request's time, 60 s and connectLimit: 120 s alone gives 60 s, and with a
        // connectLimit of 5 s it gives 5 s. It runs on real time even when the session has its own
        // clock.
        auto now = SteadyClock::now();
        auto whole = std::chrono::duration_cast<SteadyClock::duration>(std::max(Duration(0.001), request.timeout));
        // A clock of the session's own keeps the whole limit instead.
        deadline_ = options.clock ? SteadyClock::time_point::max() : now + whole;
        Duration connect = std::min(std::max(Duration(0.001), request.timeout), Duration(60));
        if (options.connectLimit) connect = std::min(connect, std::max(Duration(0.001), *options.connectLimit));
        connectDeadline_ = now + std::chrono::duration_cast<SteadyClock::duration>(connect);
        auto quiet = streaming ? std::optional<Duration>(options.idleLimit) : options.quietLimit;
        if (quiet && !options.clock) quiet_ = std::chrono::duration_cast<SteadyClock::duration>(*quiet);
    }
    // Takes the wake-up back before the members are destroyed; otherwise a late cancel could write
    // to a descriptor number that has been closed.
    ~Line() { ex_.wakeBy(nullptr, nullptr); }

    std::optional<TransportError> start() {
        wake_.fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (wake_.fd < 0) return failure(TransportCode::other, "Couldn't start a transfer.");
        // Registered first, flag read second: a cancel that came earlier shows in the flag, a
        // later one in the event. In the other order, a cancel between the two steps could be
        // missed.
        ex_.wakeBy(wakeEvent, &wake_.fd);
        if (ex_.cancelled) return failure(TransportCode::cancelled, "Cancelled.");
        return std::nullopt;
    }

    std::optional<TransportError> connect(const Dial& dial) {
        auto lookup = std::make_shared<Lookup>(dial);
        if (!lookup->numeric()) {
            // A name is looked up on the shared unjoined threads, so that the exchange's limits and its
            // cancellation still hold while the resolver waits; a lookup given up on ends by itself, with
            // only its own record to write into.
            if (lookup->ready.fd < 0) return failure(TransportCode::other, "Couldn't start a transfer.");
            platform::postUnjoined([lookup] { lookup->run(); });
            if (auto stop = wait(lookup->ready.fd, POLLIN, connectDeadline_)) return stop;
        }
        MutexLock g(lookup->lock);
        if (lookup->rc != 0 || !lookup->found) return failure(TransportCode::cannotFindHost, "Couldn't resolve host name");
        std::optional<TransportError> last;
        // Addresses are tried in the resolver's order until one connects. A refusal moves on to
        // the next, but a failed wait ends the whole attempt, since all addresses share the one
        // connecting deadline.
        for (auto* a = lookup->found; a; a = a->ai_next) {
            Descriptor s(::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
            if (s.fd < 0) continue;
            int on = 1;
            ::setsockopt(s.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            if (::connect(s.fd, a->ai_addr, a->ai_addrlen) != 0) {
                if (errno != EINPROGRESS) {
                    last = failure(TransportCode::cannotConnect, "Couldn't connect to server");
                    continue;
                }
                if (auto stop = wait(s.fd, POLLOUT, connectDeadline_)) return stop;
                // Writable means only that the attempt has ended; whether it succeeded is in
                // SO_ERROR.
                int error = 0;
                socklen_t size = sizeof error;
                ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &size);
                if (error != 0) {
                    last = failure(TransportCode::cannotConnect, "Couldn't connect to server");
                    continue;
                }
            }
            // Ownership moves to the Line; without the -1, s would close the connected socket on
            // return.
            socket_.fd = s.fd;
            s.fd = -1;
            return std::nullopt;
        }
        return last.value_or(failure(TransportCode::cannotConnect, "Couldn't connect to server"));
    }

    // A request with credentials goes to a socket of this computer, at any of its addresses, only when
    // that socket is this user's. Asked after connecting, of this connection: no other listener can step
    // in between. Whose it is can't be told without the table: then nothing is sent either, since a
    // refused read says so and tries again, while a key once sent is gone.
    std::optional<TransportError> checkPeer(const PeerCheck& check, bool& unchecked) {
        sockaddr_storage mine{}, far{};
        socklen_t mineSize = sizeof mine, farSize = sizeof far;
        if (::getsockname(socket_.fd, reinterpret_cast<sockaddr*>(&mine), &mineSize) != 0 ||
            ::getpeername(socket_.fd, reinterpret_cast<sockaddr*>(&far), &farSize) != 0)
            return failure(TransportCode::connectionLost, "Failed sending data to the peer");
        auto farEnd = SocketEnd::of(&far, farSize), mineEnd = SocketEnd::of(&mine, mineSize);
        if (!farEnd || !mineEnd) return failure(TransportCode::listenerUnknown, "Couldn't tell whose program took the connection.");
        switch (judgePeer(check, *mineEnd, *farEnd)) {
            case PeerVerdict::ours:
            case PeerVerdict::elsewhere:
                return std::nullopt;
            case PeerVerdict::unchecked:
                unchecked = true;
                return std::nullopt;
            case PeerVerdict::foreign:
                return failure(TransportCode::foreignListener, "Another user's program took the connection.");
            case PeerVerdict::unknown:
                break;
        }
        return failure(TransportCode::listenerUnknown, "Couldn't tell whose program took the connection.");
    }

    std::optional<TransportError> sendAll(std::string_view bytes) {
        while (!bytes.empty()) {
            // The socket may take only part of the bytes, so the loop goes on with the rest.
            // MSG_NOSIGNAL turns a closed peer into an error return; a plain send would raise
            // SIGPIPE, which by default ends the process.
            ssize_t n = ::send(socket_.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (auto stop = wait(socket_.fd, POLLOUT, deadline_)) return stop;
                continue;
            }
            return failure(TransportCode::connectionLost, "Failed sending data to the peer");
        }
        return std::nullopt;
    }

    // More bytes into `buffer`; false at the end of the stream. A failure ends the exchange.
    Result<bool, TransportError> receive(std::string& buffer) {
        char chunk[16384];
        for (;;) {
            ssize_t n = ::recv(socket_.fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                t_.heard();
                buffer.append(chunk, static_cast<std::size_t>(n));
                return true;
            }
            // The peer has closed its side. That isn't an error at this level, as only the caller
            // knows whether the reply may end here.
            if (n == 0) return false;
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (auto stop = wait(socket_.fd, POLLIN, deadline_)) return *stop;
                continue;
            }
            return failure(TransportCode::connectionLost, "Failure when receiving data from the peer");
        }
    }

private:
    // Until the socket is ready, or the exchange is stopped, or a limit passes.
    std::optional<TransportError> wait(int fd, short events, SteadyClock::time_point until) {
        for (;;) {
            if (ex_.cancelled) return failure(TransportCode::cancelled, "Cancelled.");
            auto now = SteadyClock::now();
            if (now >= until) return failure(TransportCode::timedOut, "Timeout was reached");
            auto end = until;
            // The nearer limit sets the end: with a quiet limit of 35 s, the last byte 10 s ago
            // and 100 s left of the deadline, the wait ends in 25 s. The two differ only in their
            // detail text.
            if (quiet_) {
                auto quietEnd = t_.lastByte + *quiet_;
                if (now >= quietEnd) return failure(TransportCode::timedOut, "No data arrived in time.");
                end = std::min(end, quietEnd);
            }
            // The cast drops fractions, so 0.4 ms left would poll with 0 and spin; adding one
            // makes it 1 ms. The cap of 1000 keeps the value within an int when the deadline is
            // time_point::max(), and has the limits and the flag looked at again each second.
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count() + 1;
            pollfd fds[2] = {{fd, events, 0}, {wake_.fd, POLLIN, 0}};
            int n = ::poll(fds, 2, static_cast<int>(std::min<long long>(ms, 1000)));
            if (n < 0 && errno != EINTR) return failure(TransportCode::other, std::strerror(errno));
            // The wake-up is looked at before the socket, so a cancelled exchange stops even when
            // data is ready. On the socket, errors and hang-ups count as ready too: the call that
            // follows then reports what happened.
            if (n > 0 && fds[1].revents) return failure(TransportCode::cancelled, "Cancelled.");
            if (n > 0 && fds[0].revents) return std::nullopt;
        }
    }

    HttpSession::Exchange& ex_;
    Transfer& t_;
    Descriptor socket_;
    Descriptor wake_;
    SteadyClock::time_point deadline_;
    SteadyClock::time_point connectDeadline_;
    std::optional<SteadyClock::duration> quiet_;
};

std::string requestHead(const HttpRequest& request) {
    const Url& url = request.url;
    std::string target = url.pathAndQuery();
    // The request line needs a path that starts with a slash: an empty one becomes "/", and "?a=1"
    // becomes "/?a=1".
    if (target.empty() || target.front() != '/') target = "/" + target;
    std::string head = request.method + " " + target + " HTTP/1.1\r\n";
    auto has = [&](std::string_view name) { return findHeader(request.headers, name).has_value(); };
    if (!has("Host")) {
        // Built from the address and not from the dialled host, so a connectTo entry changes where
        // the bytes go but not the name the server sees. Port 80 is left out; 8080 gives ":8080".
        head += "Host: " + url.host();
        if (url.port() && *url.port() != 80) head += ":" + std::to_string(*url.port());
        head += "\r\n";
    }
    if (!has("Accept")) head += "Accept: */*\r\n";
    for (const auto& [name, value] : request.headers) {
        // These headers settle where messages end. The request writes its own length and
        // Connection below, and a second value from the caller could contradict them.
        if (http::sameName(name, "Content-Length") || http::sameName(name, "Transfer-Encoding") ||
            http::sameName(name, "Connection"))
            continue;
        head += name + ":" + (value.empty() ? "" : " " + value) + "\r\n";
    }
    if (request.body) head += "Content-Length: " + std::to_string(request.body->size()) + "\r\n";
    // One exchange per connection: the reply's end is never in doubt.
    head += "Connection: close\r\n\r\n";
    return head;
}

// Accepts ASCII letters, digits and the marks HTTP allows in a token. A method holding a space or
// a line break would change the request line; header names in the reply are held to the same rule.
// The range test also stops NUL before strchr, which would match its own terminator.
bool isToken(std::string_view s) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (c <= 32 || c >= 127 || std::strchr("()<>@,;:\\\"/[]?={}", c)) return false;
    return true;
}

// Reads the reply from `source` (its `receive` adds bytes and says false at the end): the final head
// (after any interim ones), then the body as its head says.
template <class Source>
class ReplyReader {
public:
    ReplyReader(Source& source, Transfer& t) : line_(source), t_(t) {}

    // Sets the order of the rules for the body's end: no body for this status or request, then
    // chunked, then Content-Length, then the end of the stream. Chunked goes before the length,
    // since the chunks mark their own end and a length beside them doesn't count.
    std::optional<TransportError> read() {
        int status = 0;
        for (;;) {
            auto head = readHead(status);
            if (head) return head;
            // 101 is final though it is below 200: after it the connection no longer speaks HTTP,
            // so no further head would come.
            if (status >= 200 || status == 101) break;
            t_.response.headers.clear();  // an interim head: the real one follows
        }
        if (!t_.finishHead(status)) return failure(TransportCode::cancelled, "Cancelled.");
        if (http::hasNoBody(status, t_.headOnly)) return std::nullopt;
        auto encoding = t_.response.header("Transfer-Encoding");
        if (encoding && encoding->find("chunked") != std::string::npos) return readChunked();
        if (auto length = t_.response.header("Content-Length")) {
            std::size_t n = 0;
            auto [end, error] = std::from_chars(length->data(), length->data() + length->size(), n);
            // The whole value must be a number that fits: "12a", an empty value or an overflow
            // fails the reply, as the body's end would be a guess.
            if (error != std::errc() || end != length->data() + length->size())
                return failure(TransportCode::other, "Weird server reply");
            return readCounted(n);
        }
        return readToEnd();
    }

private:
    // More bytes into the buffer; a failure when the stream ended where it must not.
    std::optional<TransportError> more(std::string_view whereEnded) {
        auto got = line_.receive(buffer_);
        if (!got) return got.error();
        if (!got.value()) return failure(TransportCode::connectionLost, std::string(whereEnded));
        return std::nullopt;
    }

    // One line ending in CRLF (or LF), without its end.
    Result<std::string, TransportError> readLine(std::size_t bound, std::string_view whereEnded) {
        for (;;) {
            auto end = buffer_.find('\n', at_);
            if (end != std::string::npos) {
                std::string line = buffer_.substr(at_, end - at_);
                at_ = end + 1;
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return line;
            }
            // No line end is buffered yet. The bound keeps a peer that doesn't send one from
            // growing the buffer without limit.
            if (buffer_.size() - at_ > bound) return failure(TransportCode::tooLarge, "A reply's line was longer than allowed.");
            compact();
            if (auto stop = more(whereEnded)) return *stop;
        }
    }

    // Moves the unread bytes to the front so that the buffer doesn't keep the whole reply. Views
    // into buffer_ are invalid afterwards, which is why readLine returns a copy.
    void compact() {
        if (at_ > 0) {
            buffer_.erase(0, at_);
            at_ = 0;
        }
    }

    std::optional<TransportError> readHead(int& status) {
        std::size_t headBytes = 0;
        auto first = readLine(maxHeadBytes, nothingYet() ? "Server returned nothing (no headers, no data)"
                                                         : "Failure when receiving data from the peer");
        if (!first) return first.error();
        std::string_view statusLine = first.value();
        headBytes += statusLine.size();
        // "HTTP/1.1 200 OK"
        if (!statusLine.starts_with("HTTP/1.") || statusLine.size() < 12 || statusLine[8] != ' ')
            return failure(TransportCode::other, "Weird server reply");
        // In "HTTP/1.1 200 OK" the code is characters 9 to 11, and the length test above has made
        // sure that they exist. Codes below 100, such as "099" or "-12", are refused, as is a
        // fourth digit.
        auto code = statusLine.substr(9, 3);
        auto [end, error] = std::from_chars(code.data(), code.data() + 3, status);
        if (error != std::errc() || end != code.data() + 3 || status < 100 ||
            (statusLine.size() > 12 && statusLine[12] != ' '))
            return failure(TransportCode::other, "Weird server reply");
        for (;;) {
            auto line = readLine(maxHeadBytes, "Failure when receiving data from the peer");
            if (!line) return line.error();
            if (line.value().empty()) return std::nullopt;
            headBytes += line.value().size();
            if (headBytes > maxHeadBytes) return failure(TransportCode::tooLarge, "The reply's head was larger than allowed.");
            std::string_view text = line.value();
            auto colon = text.find(':');
            if (colon == std::string_view::npos || !isToken(text.substr(0, colon))) {
                // A folded line begins with a blank, which fails the token test even when it holds
                // a colon. It is dropped, not joined to the header before it.
                if (!text.empty() && (text.front() == ' ' || text.front() == '\t')) continue;  // an old folded line
                return failure(TransportCode::other, "Weird server reply");
            }
            auto value = trimSpacesAndTabs(text.substr(colon + 1));
            auto name = text.substr(0, colon);
            if (status >= 200 && http::sameName(name, "Content-Length")) t_.reserveFor(status, value);
            t_.response.headers.emplace_back(std::string(name), std::string(value));
        }
    }

    bool nothingYet() const { return buffer_.empty() && at_ == 0; }

    // Hands over what is buffered, at most `limit` bytes; false when the body must stop.
    bool handOver(std::size_t limit, std::size_t& given) {
        // `given` tells the caller how far it got. Nothing buffered is a success with 0 given, so
        // that the caller goes on to receive more.
        std::size_t n = std::min(limit, buffer_.size() - at_);
        given = n;
        if (n == 0) return true;
        bool more = t_.take(std::string_view(buffer_).substr(at_, n));
        at_ += n;
        compact();
        return more;
    }

    std::optional<TransportError> stopped() const {
        if (t_.tooLarge) return failure(TransportCode::tooLarge, "The reply was larger than allowed.");
        return failure(TransportCode::cancelled, "Cancelled.");
    }

    std::optional<TransportError> readCounted(std::size_t length) {
        // A declared length over the bound is refused before any of the body is handed over. A
        // transfer with onData is exempt.
        if (length > t_.maxBody && !t_.onData) {
            t_.tooLarge = true;
            return stopped();
        }
        std::size_t left = length;
        // What came along with the head is handed over before any receive: of 10 bytes with 4
        // buffered, left falls to 6 and more is called. A length of 0 returns without waiting for
        // the peer.
        for (;;) {
            std::size_t given = 0;
            if (!handOver(left, given)) return stopped();
            left -= given;
            if (left == 0) return std::nullopt;
            if (auto stop = more("Transferred a partial file")) return stop;
        }
    }

    std::optional<TransportError> readToEnd() {
        for (;;) {
            std::size_t given = 0;
            if (!handOver(buffer_.size() - at_, given)) return stopped();
            auto got = line_.receive(buffer_);
            if (!got) return got.error();
            // With neither length nor chunks, the closing of the connection is the body's normal
            // end.
            if (!got.value()) return std::nullopt;
        }
    }

    static TransportError malformedIfLong(TransportError e) {
        // An overlong line inside the framing means broken chunks and says nothing of the body's
        // size, so it must not reach the caller as tooLarge.
        if (e.code == TransportCode::tooLarge)
            return failure(TransportCode::connectionLost, "Malformed encoding found in chunked-encoding");
        return e;
    }

    std::optional<TransportError> readChunked() {
        for (;;) {
            auto sizeLine = readLine(4096, "Transferred a partial file");
            if (!sizeLine) return malformedIfLong(sizeLine.error());
            std::string_view text = sizeLine.value();
            // "1A;name=x" is cut to "1A", then read as hexadecimal 26. Extensions after the
            // semicolon are ignored.
            text = trimAsciiEnd(text.substr(0, text.find(';')), spacesAndTabs);
            std::size_t size = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size, 16);
            if (text.empty() || error != std::errc() || end != text.data() + text.size())
                return failure(TransportCode::connectionLost, "Malformed encoding found in chunked-encoding");
            if (size == 0) break;
            if (!t_.onData && size > t_.maxBody) {
                t_.tooLarge = true;
                return stopped();
            }
            std::size_t left = size;
            for (;;) {
                std::size_t given = 0;
                if (!handOver(left, given)) return stopped();
                left -= given;
                if (left == 0) break;
                if (auto stop = more("Transferred a partial file")) return stop;
            }
            // The chunk's data must be followed by an empty line; text here means that the stated
            // size and the data disagree.
            auto ending = readLine(2, "Transferred a partial file");
            if (!ending) return malformedIfLong(ending.error());
            if (!ending.value().empty())
                return failure(TransportCode::connectionLost, "Malformed encoding found in chunked-encoding");
        }
        // Trailers, up to the empty line that ends them.
        std::size_t trailerBytes = 0;
        for (;;) {
            auto trailer = readLine(maxHeadBytes, "Transferred a partial file");
            if (!trailer) return trailer.error();
            // Trailers are counted and dropped; they don't reach the response's headers.
            if (trailer.value().empty()) return std::nullopt;
            trailerBytes += trailer.value().size();
            if (trailerBytes > maxHeadBytes) return failure(TransportCode::tooLarge, "The reply's trailers were larger than allowed.");
        }
    }

    Source& line_;
    Transfer& t_;
    std::string buffer_;
    // Bytes of buffer_ from here on are unread; those before it are used up and go with the next
    // compact.
    std::size_t at_ = 0;
};

// Bytes handed over piece by piece, as a socket would.
struct Pieces {
    const std::vector<std::string_view>& pieces;
    std::size_t next = 0;

    Result<bool, TransportError> receive(std::string& buffer) {
        if (next == pieces.size()) return false;
        buffer += pieces[next++];
        return true;
    }
};

}  // namespace

Outcome readPlainReply(const std::vector<std::string_view>& pieces, Transfer& t) {
    Pieces source{pieces};
    ReplyReader<Pieces> reader(source, t);
    if (auto stop = reader.read()) return *stop;
    return t.response;
}

Outcome plainHttpExchange(const HttpSession::Options& options, HttpSession::Exchange& exchange,
                          const HttpRequest& request, Transfer& t, bool streaming) {
    if (request.url.host().empty()) return failure(TransportCode::badAddress, "No host part in the URL");
    if (!isToken(request.method)) return failure(TransportCode::other, "The request's method can't be sent.");
    Line line(options, exchange, request, t, streaming);
    if (auto stop = line.start()) return *stop;
    if (auto stop = line.connect(dialFor(options, request.url))) return *stop;
    bool unchecked = false;
    // The check must stand between connecting and the first send: it needs the connection's two
    // ends, and the head already carries the header. Requests without Authorization skip it and
    // leave unchecked false.
    if (request.header("Authorization"))
        if (auto stop = line.checkPeer(options.peerCheck, unchecked)) return *stop;
    std::string head = requestHead(request);
    if (auto stop = line.sendAll(head)) return *stop;
    if (request.body)
        if (auto stop = line.sendAll(*request.body)) return *stop;
    ReplyReader<Line> reader(line, t);
    if (auto stop = reader.read()) {
        // If the exchange was cancelled meanwhile, the reader's own failure, a timeout say, gives
        // way to cancelled.
        if (exchange.cancelled) return failure(TransportCode::cancelled, "Cancelled.");
        return *stop;
    }
    t.response.peerUnchecked = unchecked;
    return t.response;
}

}  // namespace velto::platform
