#pragma once
// HTTP standing in for the platform's URL sessions: one exchange per call, run on the session's own
// threads, resumed on the caller's executor; cancellable from the caller's task. Plain http is spoken by
// the session itself; https by libcurl, in a module loaded on the first https exchange, so that a program
// that only reaches its hub over http never maps curl and its TLS stack.

#include <asio/awaitable.hpp>
#include <asio/thread_pool.hpp>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/Result.h"
#include "Platform/foundation/ThreadAnnotations.h"
#include "Platform/net/PeerOwner.h"
#include "Platform/net/Url.h"

namespace velto::platform {

class Clock;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Header names compare without case.
std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name);
void setHeader(HttpHeaders& headers, std::string_view name, std::string value);

struct HttpRequest {
    std::string method = "GET";
    Url url;
    HttpHeaders headers;
    std::optional<std::string> body;
    // The whole exchange must end within this time.
    Duration timeout{10};

    std::optional<std::string> header(std::string_view name) const { return findHeader(headers, name); }
    void setHeader(std::string_view name, std::string value) { platform::setHeader(headers, name, std::move(value)); }
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    Url url;
    // Credentials went out with no socket table to tell whether the far end was this computer's: only
    // its interfaces' addresses said it wasn't. Such an answer vouches for nothing.
    bool peerUnchecked = false;
    std::optional<std::string> header(std::string_view name) const { return findHeader(headers, name); }
};

struct HttpReply {
    HttpResponse response;
    std::string body;
};

// Transport failures, told apart as far as callers need.
enum class TransportCode {
    cancelled,
    cannotConnect,
    cannotFindHost,
    dnsFailed,
    notConnected,
    secureConnectionFailed,
    timedOut,
    connectionLost,
    tooLarge,  // the body or a line went over the session's bound
    badAddress,  // the address can't be sent to: malformed, or a scheme other than http(s)
    // A request with credentials, not sent: another user's program took the connection to this computer's
    // address, or whose it is couldn't be told.
    foreignListener,
    listenerUnknown,
    other,
};

struct TransportError {
    TransportCode code = TransportCode::other;
    std::string detail;  // the transport's words; never holds header values
    bool operator==(const TransportError&) const = default;
};

class HttpSession {
public:
    struct Options {
        std::size_t threads = 8;
        // Bodies longer than this end the exchange with tooLarge.
        std::size_t maxBody = 64u << 20;
        // Streams end with timedOut when no byte arrives for this long.
        Duration idleLimit{35};
        // "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT" entries (curl's form, for http and https alike);
        // tests map addresses to loopback.
        std::vector<std::string> connectTo;
        // Extra certificate authorities to trust (a PEM file), for tests with their own.
        std::optional<std::string> caFile;
        // Connecting must be done within this (else within the request's limit, at most 60 s).
        std::optional<Duration> connectLimit = std::nullopt;
        // Whole-body sends end with timedOut when no byte arrives for this long (streams use idleLimit).
        std::optional<Duration> quietLimit = std::nullopt;
        // When given, each request's whole limit and its quiet or idle limit are timers of this clock (set
        // and ended on the caller's loop, the clock's own) rather than the transport's real time.
        Clock* clock = nullptr;
        // Who took a connection that carries credentials over plain http; empty members ask this computer.
        PeerCheck peerCheck = {};
    };

    struct Exchange;

    // Ends one exchange at once from any thread, before or while it runs, without going through the
    // caller's loop (a task's cancellation does). Copies stop the same exchange.
    class Stopper {
    public:
        Stopper();
        void stop();

    private:
        friend class HttpSession;
        std::shared_ptr<Exchange> exchange_;
    };

    explicit HttpSession(Options options);
    HttpSession() : HttpSession(Options{}) {}
    // Ends the exchanges still running (as cancelled) and waits for their threads.
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    const Options& options() const { return options_; }

    // One exchange; the reply with any HTTP status, or the transport failure. Redirects are not followed.
    // A header name or value holding CR, LF or NUL fails the exchange before anything is sent. The answer
    // comes on the caller's loop, or is dropped once that loop has gone.
    asio::awaitable<Result<HttpReply, TransportError>> send(HttpRequest request);

    // A long exchange read as it arrives: `onHead` as soon as the final head is in (before any body
    // byte), then `onData` with each piece of the body, both on a session thread; either returning
    // false ends the exchange as cancelled. Ends after the body, on a failure, when the caller's task
    // is cancelled, or when no byte arrives for `options().idleLimit` (time spent inside `onData`
    // doesn't count, so a reader may hold the transfer back while its consumer catches up).
    using HeadHandler = std::function<bool(const HttpResponse&)>;
    using DataHandler = std::function<bool(std::string_view)>;
    asio::awaitable<Result<HttpResponse, TransportError>> stream(HttpRequest request, HeadHandler onHead,
                                                                 DataHandler onData, Stopper stopper = {});

private:
    template <class R>
    asio::awaitable<R> run(std::function<R(Exchange&)> work, std::shared_ptr<Exchange> exchange, Duration limit);

    Options options_;
    Mutex lock_;
    std::unordered_set<std::shared_ptr<Exchange>> running_ GUARDED_BY(lock_);
    // Made with the first exchange (under lock_): a session that never sends costs no threads.
    std::optional<asio::thread_pool> pool_ GUARDED_BY(lock_);
};

}  // namespace velto::platform
