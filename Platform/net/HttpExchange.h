#pragma once
// What a session and its transports share about one exchange: how it is stopped, and what has been heard
// so far. Kept inline: the secure transport is a module of its own and links nothing of the session's.

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/Text.h"
#include "Platform/foundation/ThreadAnnotations.h"
#include "Platform/net/HttpSession.h"

namespace velto::platform {

struct HttpSession::Exchange {
    Mutex lock;
    std::atomic<bool> cancelled{false};
    // Stopped because the clock's limit passed, not by the caller.
    std::atomic<bool> timedOut{false};
    // Stopped because no byte arrived within the quiet or idle limit of the session's clock.
    std::atomic<bool> quietPassed{false};
    // Wakes the transport's wait while a transfer runs.
    void (*wake)(void*) GUARDED_BY(lock) = nullptr;
    void* wakeWith GUARDED_BY(lock) = nullptr;
    // With a session clock: that clock's uptime (under `lock`, cleared when the caller stops waiting), when
    // the transport last heard a byte on it, and whether a stream's reader holds the transfer.
    std::function<Duration()> uptime GUARDED_BY(lock);
    std::optional<Duration> quiet;
    std::atomic<double> heardAt{0};
    std::atomic<bool> reading{false};

    void heard() {
        MutexLock g(lock);
        if (uptime) heardAt = uptime().count();
    }

    void cancel() {
        cancelled = true;
        MutexLock g(lock);
        if (wake) wake(wakeWith);
    }
    void timeOut() {
        timedOut = true;
        cancel();
    }
    void wakeBy(void (*w)(void*), void* with) {
        MutexLock g(lock);
        wake = w;
        wakeWith = with;
    }
};

namespace http {

inline bool sameName(std::string_view a, std::string_view b) { return equalsIgnoringAsciiCase(a, b); }

// A line break would end the header line early and start another one of the sender's choosing; a NUL
// would cut the line.
inline bool fitsOnOneLine(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

inline bool headersFit(const HttpHeaders& headers) {
    return std::all_of(headers.begin(), headers.end(),
                       [](const auto& h) { return fitsOnOneLine(h.first) && fitsOnOneLine(h.second); });
}

inline bool hasNoBody(int status, bool headOnly) {
    return headOnly || status < 200 || status == 204 || status == 304;
}

// One exchange as heard so far.
struct Transfer {
    HttpResponse response;
    std::string body;
    std::string urlText;
    bool headDone = false;
    bool tooLarge = false;
    bool refusedByReader = false;
    bool headOnly = false;
    std::size_t maxBody = 0;
    // Room a JSON reader wants after the body.
    std::size_t padding = 0;
    std::chrono::steady_clock::time_point lastByte = std::chrono::steady_clock::now();
    HttpSession::HeadHandler* onHead = nullptr;
    HttpSession::DataHandler* onData = nullptr;
    HttpSession::Exchange* exchange = nullptr;

    void heard() {
        lastByte = std::chrono::steady_clock::now();
        if (exchange) exchange->heard();
    }

    // A body read whole is given its length and the reader's padding up front, so it lands in one buffer
    // that a JSON reader then parses in place. A length over the bound reserves nothing.
    void reserveFor(int status, std::string_view length) {
        if (onData || hasNoBody(status, headOnly)) return;
        std::size_t n = 0;
        auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), n);
        if (error != std::errc() || end != length.data() + length.size() || n > maxBody) return;
        body.reserve(n + padding);
    }

    // False when the head handler ends the exchange.
    bool finishHead(int status) {
        if (headDone) return true;
        headDone = true;
        response.status = status;
        if (onHead && *onHead && !(*onHead)(response)) {
            refusedByReader = true;
            return false;
        }
        return true;
    }

    // False when the body must stop: over the bound, or the reader wants no more.
    bool take(std::string_view data) {
        heard();
        if (onData) {
            if (exchange) exchange->reading = true;
            bool more = (*onData)(data);
            if (exchange) exchange->reading = false;
            heard();  // time spent by the reader doesn't count as quiet
            if (!more) refusedByReader = true;
            return more;
        }
        if (body.size() + data.size() > maxBody) {
            tooLarge = true;
            return false;
        }
        body.append(data);
        return true;
    }
};

using Outcome = Result<HttpResponse, TransportError>;

// One exchange from start to end on the calling thread; `streaming` picks the idle limit over the quiet one.
// With a session clock the session keeps the quiet and idle limits itself, on that clock.
using Perform = Outcome (*)(const HttpSession::Options&, HttpSession::Exchange&, const HttpRequest&, Transfer&,
                            bool streaming);

// What the secure transport's module hands over.
struct SecureTransport {
    int version;
    Perform perform;
};
constexpr int secureTransportVersion = 3;
constexpr const char* secureTransportEntry = "velto_secure_transport";

}  // namespace http
}  // namespace velto::platform
