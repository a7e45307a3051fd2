/*
 * Runs HTTP exchanges for coroutines by doing the blocking work on a thread pool. send and stream
 * each wrap perform in a work function and give it to run, which sets the timers, ties in the
 * caller's cancellation and posts the work; perform then picks the plain or the secure transport
 * by scheme. The Exchange is what the threads share: a timer, a Stopper, the caller or the
 * destructor cancels it, and run reads its flags afterwards to tell a timeout from a plain
 * cancellation.
 */
#include "Platform/net/HttpSession.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <asio.hpp>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/LoopReturn.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/LazyLibrary.h"
#include "Platform/foundation/ThreadAnnotations.h"
#include "Platform/net/HttpExchange.h"
#include "Platform/net/PlainHttp.h"

namespace velto::platform {

// Names match in either case and the first match wins; the value is a copy.
std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [k, v] : headers) {
        if (http::sameName(k, name)) return v;
    }
    return std::nullopt;
}

// A match keeps its place and the spelling of its name; the header is appended only when none
// matches.
void setHeader(HttpHeaders& headers, std::string_view name, std::string value) {
    for (auto& [k, v] : headers) {
        if (http::sameName(k, name)) {
            v = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::string(name), std::move(value));
}

namespace {

constexpr const char* secureModuleName = "velto-net-curl.so";

// The secure transport's module: beside the program (as it ships), else where this build made it.
http::Perform loadSecureTransport(std::string& problem) {
    std::vector<std::string> places;
    std::error_code ec;
    // The link names the program file itself, so the module is found whatever the working
    // directory is.
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) places.push_back((self.parent_path() / secureModuleName).string());
#ifdef VELTO_SECURE_TRANSPORT_MODULE
    places.emplace_back(VELTO_SECURE_TRANSPORT_MODULE);
#endif
    // A place that fails leaves its reason in `problem` and the next one is tried, so the last
    // reason is what the caller sees when none loads.
    for (const auto& place : places) {
        if (!std::filesystem::exists(place, ec)) continue;
        // Opened as the other late libraries are, whose threads' data the sanitized build checks alike.
        void* module = lazy::open(place.c_str());
        if (!module) {
            const char* why = ::dlerror();
            problem = std::string("The secure transport couldn't be loaded: ") + (why ? why : "no reason given");
            continue;
        }
        using Entry = const http::SecureTransport* (*)();
        auto entry = reinterpret_cast<Entry>(::dlsym(module, http::secureTransportEntry));
        const http::SecureTransport* transport = entry ? entry() : nullptr;
        // The version is compared before `perform` is used, because both sides must agree on the
        // layout of the structs passed through it.
        if (transport && transport->version == http::secureTransportVersion) return transport->perform;
        problem = "The secure transport at hand is of another build.";
        ::dlclose(module);
    }
    if (problem.empty()) problem = "The secure transport isn't installed.";
    return nullptr;
}

// Loaded once, on the first https exchange; never unloaded (its threads may still be in it at exit).
http::Outcome secureExchange(const HttpSession::Options& options, HttpSession::Exchange& ex,
                             const HttpRequest& request, http::Transfer& t, bool streaming) {
    // Declared before `perform`, whose initializer writes to it. That initializer runs once even
    // when threads race, and a failure is kept too: later https exchanges get the same error
    // without another search.
    static std::string problem;
    static const http::Perform perform = loadSecureTransport(problem);
    if (!perform) return TransportError{TransportCode::secureConnectionFailed, problem};
    return perform(options, ex, request, t, streaming);
}

http::Outcome perform(const HttpSession::Options& options, HttpSession::Exchange& ex, const HttpRequest& request,
                      http::Transfer& t, bool streaming) {
    if (!http::headersFit(request.headers))
        return TransportError{TransportCode::other, "A header holds a line break or a NUL, so the request wasn't sent."};
    // The exchange may have been stopped while it waited for a free thread, so this is checked
    // before a transport starts.
    if (ex.cancelled) return TransportError{TransportCode::cancelled, "Cancelled."};
    t.maxBody = options.maxBody;
    t.padding = simdjson::SIMDJSON_PADDING;
    t.response.url = request.url;
    t.urlText = request.url.text();
    // An answer to HEAD can state a length without sending a body, so reserveFor must not make
    // room for one.
    t.headOnly = request.method == "HEAD";
    t.exchange = &ex;
    const auto& scheme = request.url.scheme();
    if (scheme == "http") return plainHttpExchange(options, ex, request, t, streaming);
    if (scheme == "https") return secureExchange(options, ex, request, t, streaming);
    return TransportError{TransportCode::badAddress, "Protocol \"" + scheme + "\" not supported"};
}

}  // namespace

// The exchange exists from the start, so a stop before the stream begins is remembered in its flag
// and perform finds it.
HttpSession::Stopper::Stopper() : exchange_(std::make_shared<Exchange>()) {}

void HttpSession::Stopper::stop() { exchange_->cancel(); }

HttpSession::HttpSession(Options options) : options_(std::move(options)) {}

// The posted work uses the session's members, so running exchanges are told to stop and the pool
// is joined before those members go. The lock is released before the join because each worker
// needs it to leave `running_`; holding it would deadlock.
HttpSession::~HttpSession() {
    {
        MutexLock g(lock_);
        for (const auto& ex : running_) ex->cancel();
    }
    if (pool_) pool_->join();
}

template <class R>
asio::awaitable<R> HttpSession::run(std::function<R(Exchange&)> work, std::shared_ptr<Exchange> ex, Duration limit) {
    const std::optional<Duration> quiet = ex->quiet;
    auto executor = co_await asio::this_coro::executor;
    auto state = co_await asio::this_coro::cancellation_state;
    // A coroutine cancelled beforehand ends here, before a timer or a thread is used.
    if (state.cancelled() != asio::cancellation_type::none) throw asio::system_error(asio::error::operation_aborted);
    TimerHandle wholeLimit;
    if (options_.clock) wholeLimit = options_.clock->after(std::max(Duration(0.001), limit), [ex] { ex->timeOut(); });
    // The quiet or idle limit on the clock: each time it could have passed, it looks when a byte was last
    // heard, and waits on from there while bytes keep coming or a reader holds the transfer.
    TimerHandle quietLimit;
    std::function<void()> checkQuiet;
    // Clears the clock hook on each way out, exceptions included. A worker may still call heard,
    // which tests the hook under the same lock.
    struct Unhook {
        Exchange& ex;
        ~Unhook() {
            MutexLock g(ex.lock);
            ex.uptime = nullptr;
        }
    } unhook{*ex};
    if (options_.clock && quiet) {
        Clock& clock = *options_.clock;
        {
            MutexLock g(ex->lock);
            ex->uptime = [&clock] { return clock.uptime(); };
        }
        // Silence is counted from now, not from the clock's zero.
        ex->heardAt = clock.uptime().count();
        const Duration most = std::max(Duration(0.001), *quiet);
        checkQuiet = [&clock, ex, most, &quietLimit, &checkQuiet] {
            const Duration since = clock.uptime() - Duration(ex->heardAt.load());
            // A timer set for the rest of the limit may land a rounding error short of it.
            if (!ex->reading && since >= most - Duration(1e-6)) {
                ex->quietPassed = true;
                ex->cancel();
                return;
            }
            // With a limit of 30 set at 100 and a byte heard at 112, the look at 130 finds 18 of
            // silence and comes back in 12. While a reader holds the transfer it waits a whole
            // limit again.
            quietLimit = clock.after(ex->reading ? most : most - since, checkQuiet);
        };
        quietLimit = clock.after(most, checkQuiet);
    }
    auto initiate = [this, ex, executor, work = std::move(work)](auto handler) mutable {
            auto slot = asio::get_associated_cancellation_slot(handler);
            // Cancelling only wakes the transport; the coroutine still waits for the worker to
            // hand back its result.
            if (slot.is_connected()) slot.assign([ex](asio::cancellation_type) { ex->cancel(); });
            auto back = std::make_shared<LoopReturn<R>>(executor, std::move(handler));
            asio::thread_pool* pool = nullptr;
            {
                MutexLock g(lock_);
                // Entered before posting, so the destructor also reaches work still in the queue.
                // The pool is made with the first exchange, so an unused session has no threads.
                running_.insert(ex);
                if (!pool_) pool_.emplace(options_.threads);
                pool = &*pool_;
            }
            asio::post(*pool, [this, ex, work = std::move(work), back = std::move(back)]() mutable {
                R r = work(*ex);
                {
                    MutexLock g(lock_);
                    running_.erase(ex);
                }
                (*back)(std::move(r));
            });
        };
    R result = co_await asio::async_initiate<decltype(asio::use_awaitable), void(R)>(std::move(initiate), asio::use_awaitable);
    wholeLimit.cancel();
    quietLimit.cancel();
    // Only a cancelled outcome is rewritten, so an answer that arrives just as a timer fires still
    // counts. Both timers set their flag before they cancel, and the whole limit is named first if
    // both passed.
    if (!result && result.error().code == TransportCode::cancelled && ex->timedOut)
        result = R(TransportError{TransportCode::timedOut, "Timeout was reached"});
    else if (!result && result.error().code == TransportCode::cancelled && ex->quietPassed)
        result = R(TransportError{TransportCode::timedOut, "No data arrived in time."});
    co_return result;
}

asio::awaitable<Result<HttpReply, TransportError>> HttpSession::send(HttpRequest request) {
    using R = Result<HttpReply, TransportError>;
    // Named, not a temporary inside the co_await: GCC 12 mishandles those.
    Duration limit = request.timeout;
    std::function<R(Exchange&)> work = [this, request = std::move(request)](Exchange& ex) -> R {
        http::Transfer t;
        auto r = perform(options_, ex, request, t, false);
        if (!r) return r.error();
        // reserveFor makes this room only when a usable length was announced, so it is ensured
        // here for the other bodies.
        json::makeRoomForPadding(t.body);
        return HttpReply{std::move(r.value()), std::move(t.body)};
    };
    auto ex = std::make_shared<Exchange>();
    ex->quiet = options_.quietLimit;
    R result = co_await run<R>(std::move(work), std::move(ex), limit);
    co_return result;
}

asio::awaitable<Result<HttpResponse, TransportError>> HttpSession::stream(HttpRequest request, HeadHandler onHead,
                                                                          DataHandler onData, Stopper stopper) {
    using R = Result<HttpResponse, TransportError>;
    Duration limit = request.timeout;
    // The closure owns both handlers and the Transfer only points at them, so they last as long as
    // the work runs.
    std::function<R(Exchange&)> work = [this, request = std::move(request), onHead = std::move(onHead),
                                        onData = std::move(onData)](Exchange& ex) mutable -> R {
        http::Transfer t;
        t.onHead = &onHead;
        t.onData = &onData;
        return perform(options_, ex, request, t, true);
    };
    // Uses the Stopper's own exchange, so its stop reaches this transfer. The limit is set before
    // the pointer is moved away on the next line.
    stopper.exchange_->quiet = options_.idleLimit;
    R result = co_await run<R>(std::move(work), std::move(stopper.exchange_), limit);
    co_return result;
}

}  // namespace velto::platform
