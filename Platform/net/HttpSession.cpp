#include "Platform/net/HttpSession.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <mutex>

#include <asio.hpp>

#include "Platform/dispatch/LoopReturn.h"
#include "Platform/foundation/Json.h"

namespace velto::platform {

std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [k, v] : headers) {
        if (k.size() == name.size() &&
            std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return v;
    }
    return std::nullopt;
}

void setHeader(HttpHeaders& headers, std::string_view name, std::string value) {
    for (auto& [k, v] : headers) {
        if (findHeader({{k, ""}}, name)) {
            v = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::string(name), std::move(value));
}

// The state of one exchange, shared by the session thread and the cancel handler.
struct HttpSession::Exchange {
    std::mutex lock;
    CURLM* multi = nullptr;
    std::atomic<bool> cancelled{false};

    void cancel() {
        cancelled = true;
        std::lock_guard g(lock);
        if (multi) curl_multi_wakeup(multi);
    }
};

namespace {

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

void ensureCurl() { static CurlGlobal once; }

TransportCode codeOf(CURLcode c) {
    switch (c) {
        case CURLE_COULDNT_CONNECT: return TransportCode::cannotConnect;
        case CURLE_COULDNT_RESOLVE_HOST: return TransportCode::cannotFindHost;
        case CURLE_COULDNT_RESOLVE_PROXY: return TransportCode::dnsFailed;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return TransportCode::secureConnectionFailed;
        case CURLE_OPERATION_TIMEDOUT: return TransportCode::timedOut;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return TransportCode::badAddress;
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return TransportCode::connectionLost;
        default: return TransportCode::other;
    }
}

struct Transfer {
    HttpResponse response;
    std::string body;
    bool headDone = false;
    bool tooLarge = false;
    bool refusedByReader = false;
    bool headOnly = false;
    std::size_t maxBody = 0;
    std::chrono::steady_clock::time_point lastByte = std::chrono::steady_clock::now();
    HttpSession::HeadHandler* onHead = nullptr;
    HttpSession::DataHandler* onData = nullptr;
    CURL* easy = nullptr;
};

// A body read whole is given its length and simdjson's padding up front, so it is read into one buffer
// that a JSON reader then parses in place. A length over the session's bound reserves nothing.
void reserveBody(Transfer& t, std::string_view length) {
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status == 204 || status == 304) return;  // no body follows whatever the length says
    std::size_t n = 0;
    auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), n);
    if (error != std::errc() || end != length.data() + length.size() || n > t.maxBody) return;
    t.body.reserve(n + simdjson::SIMDJSON_PADDING);
}

// False when the head handler ends the exchange.
bool finishHead(Transfer& t) {
    if (t.headDone) return true;
    t.headDone = true;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    t.response.status = static_cast<int>(status);
    if (t.onHead && *t.onHead && !(*t.onHead)(t.response)) {
        t.refusedByReader = true;
        return false;
    }
    return true;
}

size_t onHeaderLine(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    t.lastByte = std::chrono::steady_clock::now();
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new head (after a 100 Continue): start over.
        t.response.headers.clear();
        return size * count;
    }
    if (line == "\r\n" || line == "\n") {
        // The end of a head; an interim one (1xx) is followed by the real one.
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200 && t.onHead && !finishHead(t)) return 0;
        return size * count;
    }
    auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        auto value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
        auto name = line.substr(0, colon);
        if (!t.onData && !t.headOnly && findHeader({{std::string(name), ""}}, "Content-Length")) reserveBody(t, value);
        t.response.headers.emplace_back(std::string(name), std::string(value));
    }
    return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    size_t n = size * count;
    t.lastByte = std::chrono::steady_clock::now();
    if (!finishHead(t)) return 0;
    if (t.onData) {
        bool more = (*t.onData)(std::string_view(data, n));
        t.lastByte = std::chrono::steady_clock::now();
        if (!more) {
            t.refusedByReader = true;
            return 0;
        }
        return n;
    }
    if (t.body.size() + n > t.maxBody) {
        t.tooLarge = true;
        return 0;
    }
    t.body.append(data, n);
    return n;
}

// A line break would end the header line early and start another one of the sender's choosing; curl
// would cut a line at a NUL.
bool fitsOnOneLine(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool headersFit(const HttpHeaders& headers) {
    return std::all_of(headers.begin(), headers.end(),
                       [](const auto& h) { return fitsOnOneLine(h.first) && fitsOnOneLine(h.second); });
}

struct EasyHandle {
    CURL* h = curl_easy_init();
    curl_slist* headers = nullptr;
    curl_slist* connectTo = nullptr;
    ~EasyHandle() {
        curl_slist_free_all(headers);
        curl_slist_free_all(connectTo);
        curl_easy_cleanup(h);
    }
};

Result<HttpResponse, TransportError> perform(const HttpSession::Options& options, HttpSession::Exchange& ex,
                                             const HttpRequest& request, Transfer& t, bool streaming) {
    ensureCurl();
    if (!headersFit(request.headers))
        return TransportError{TransportCode::other, "A header holds a line break or a NUL, so the request wasn't sent."};
    if (ex.cancelled) return TransportError{TransportCode::cancelled, "Cancelled."};
    EasyHandle easy;
    if (!easy.h) return TransportError{TransportCode::other, "Couldn't start a transfer."};
    t.easy = easy.h;
    t.maxBody = options.maxBody;
    t.response.url = request.url;
    t.headOnly = request.method == "HEAD";
    CURL* h = easy.h;
    std::string url = request.url.text();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (options.caFile) curl_easy_setopt(h, CURLOPT_CAINFO, options.caFile->c_str());
    auto ms = static_cast<long>(std::max(1.0, request.timeout.count() * 1000.0));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, ms);
    long connectMs = std::min(ms, 60000L);
    if (options.connectLimit)
        connectMs = std::min(connectMs, static_cast<long>(std::max(1.0, options.connectLimit->count() * 1000.0)));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    for (const auto& entry : options.connectTo) easy.connectTo = curl_slist_append(easy.connectTo, entry.c_str());
    if (easy.connectTo) curl_easy_setopt(h, CURLOPT_CONNECT_TO, easy.connectTo);

    bool hasContentType = false;
    for (const auto& [k, v] : request.headers) {
        std::string line = k + ": " + v;
        if (v.empty()) line = k + ";";
        easy.headers = curl_slist_append(easy.headers, line.c_str());
        if (findHeader({{k, v}}, "Content-Type")) hasContentType = true;
    }
    // curl adds these by itself unless told not to.
    easy.headers = curl_slist_append(easy.headers, "Expect:");
    if (request.body && !hasContentType) easy.headers = curl_slist_append(easy.headers, "Content-Type:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, easy.headers);

    if (request.method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (request.method != "GET" || request.body) {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (request.body) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    }
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeaderLine);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);

    CURLM* multi = curl_multi_init();
    {
        std::lock_guard g(ex.lock);
        ex.multi = multi;
    }
    curl_multi_add_handle(multi, h);
    std::optional<TransportError> failure;
    std::optional<Duration> quiet = streaming ? std::optional<Duration>(options.idleLimit) : options.quietLimit;
    auto idle = std::chrono::duration_cast<std::chrono::steady_clock::duration>(quiet.value_or(Duration(0)));
    for (;;) {
        int running = 0;
        curl_multi_perform(multi, &running);
        if (!running) break;
        if (ex.cancelled) {
            failure = TransportError{TransportCode::cancelled, "Cancelled."};
            break;
        }
        if (quiet && std::chrono::steady_clock::now() - t.lastByte > idle) {
            failure = TransportError{TransportCode::timedOut, "No data arrived in time."};
            break;
        }
        curl_multi_poll(multi, nullptr, 0, 250, nullptr);
    }
    CURLcode code = CURLE_OK;
    if (!failure) {
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
            if (m->msg == CURLMSG_DONE) code = m->data.result;
        }
    }
    {
        std::lock_guard g(ex.lock);
        ex.multi = nullptr;
    }
    curl_multi_remove_handle(multi, h);
    curl_multi_cleanup(multi);

    if (failure) return *failure;
    if (t.tooLarge) return TransportError{TransportCode::tooLarge, "The reply was larger than allowed."};
    if (t.refusedByReader || ex.cancelled) return TransportError{TransportCode::cancelled, "Cancelled."};
    if (code != CURLE_OK) {
        auto c = codeOf(code);
        if (code == CURLE_WRITE_ERROR && t.tooLarge) c = TransportCode::tooLarge;
        return TransportError{c, curl_easy_strerror(code)};
    }
    if (!finishHead(t)) return TransportError{TransportCode::cancelled, "Cancelled."};
    return t.response;
}

}  // namespace

HttpSession::Stopper::Stopper() : exchange_(std::make_shared<Exchange>()) {}

void HttpSession::Stopper::stop() { exchange_->cancel(); }

HttpSession::HttpSession(Options options) : options_(std::move(options)), pool_(options_.threads) { ensureCurl(); }

HttpSession::~HttpSession() {
    {
        std::lock_guard g(lock_);
        for (const auto& ex : running_) ex->cancel();
    }
    pool_.join();
}

template <class R>
asio::awaitable<R> HttpSession::run(std::function<R(Exchange&)> work, std::shared_ptr<Exchange> ex) {
    auto executor = co_await asio::this_coro::executor;
    auto state = co_await asio::this_coro::cancellation_state;
    if (state.cancelled() != asio::cancellation_type::none) throw asio::system_error(asio::error::operation_aborted);
    auto initiate = [this, ex, executor, work = std::move(work)](auto handler) mutable {
            auto slot = asio::get_associated_cancellation_slot(handler);
            if (slot.is_connected()) slot.assign([ex](asio::cancellation_type) { ex->cancel(); });
            auto back = std::make_shared<LoopReturn<R>>(executor, std::move(handler));
            {
                std::lock_guard g(lock_);
                running_.insert(ex);
            }
            asio::post(pool_, [this, ex, work = std::move(work), back = std::move(back)]() mutable {
                R r = work(*ex);
                {
                    std::lock_guard g(lock_);
                    running_.erase(ex);
                }
                (*back)(std::move(r));
            });
        };
    R result = co_await asio::async_initiate<decltype(asio::use_awaitable), void(R)>(std::move(initiate), asio::use_awaitable);
    co_return result;
}

asio::awaitable<Result<HttpReply, TransportError>> HttpSession::send(HttpRequest request) {
    using R = Result<HttpReply, TransportError>;
    // Named, not a temporary inside the co_await: GCC 12 mishandles those.
    std::function<R(Exchange&)> work = [this, request = std::move(request)](Exchange& ex) -> R {
        Transfer t;
        auto r = perform(options_, ex, request, t, false);
        if (!r) return r.error();
        json::makeRoomForPadding(t.body);
        return HttpReply{std::move(r.value()), std::move(t.body)};
    };
    R result = co_await run<R>(std::move(work), std::make_shared<Exchange>());
    co_return result;
}

asio::awaitable<Result<HttpResponse, TransportError>> HttpSession::stream(HttpRequest request, HeadHandler onHead,
                                                                          DataHandler onData, Stopper stopper) {
    using R = Result<HttpResponse, TransportError>;
    std::function<R(Exchange&)> work = [this, request = std::move(request), onHead = std::move(onHead),
                                        onData = std::move(onData)](Exchange& ex) mutable -> R {
        Transfer t;
        t.onHead = &onHead;
        t.onData = &onData;
        return perform(options_, ex, request, t, true);
    };
    R result = co_await run<R>(std::move(work), std::move(stopper.exchange_));
    co_return result;
}

}  // namespace velto::platform
