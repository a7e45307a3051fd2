// The secure transport: https exchanges on libcurl, built as a module of its own so that a program loads
// curl, its TLS stack and the libraries curl brings only when it first speaks https.

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "Platform/net/HttpExchange.h"

namespace velto::platform {
namespace {

using http::Transfer;

// Runs curl's process-wide setup in a constructor, so that a static object can carry it. There is
// no matching cleanup: the setup stays until the process ends.
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// The function's static is built on the first call and only then. Threads that arrive together
// wait for it, so none gets past this call with curl half set up.
void ensureCurl() { static CurlGlobal once; }

// Sorts curl's many results into the few outcomes a caller can act on. Handshake and certificate
// failures share one code, and a result not listed becomes other.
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
        // Both the limit on the whole exchange and the limit on connecting end here.
        case CURLE_OPERATION_TIMEDOUT: return TransportCode::timedOut;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return TransportCode::badAddress;
        // The connection was made but broke before the reply was whole, for example after 300 of
        // 1000 announced bytes.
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

// What both curl callbacks get as their user pointer. It owns nothing and lives on the stack of
// perform, which outlasts the transfer.
struct CurlTransfer {
    Transfer& t;
    CURL* easy = nullptr;

    // Stays 0 until curl has read a status line.
    int status() const {
        long s = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &s);
        return static_cast<int>(s);
    }
};

// Curl calls this once for each complete header line, which has no terminating zero. Returning
// anything but the line's length makes curl abort the transfer.
size_t onHeaderLine(char* data, size_t size, size_t count, void* user) {
    auto& c = *static_cast<CurlTransfer*>(user);
    auto& t = c.t;
    t.heard();
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new head (after a 100 Continue): start over.
        t.response.headers.clear();
        return size * count;
    }
    if (line == "\r\n" || line == "\n") {
        // The end of a head; an interim one (1xx) is followed by the real one.
        int status = c.status();
        // The head is finished this early only when somebody listens for it; otherwise the first
        // body bytes or the end of perform do it. A 103 fails the first test and is passed over, a
        // 200 goes on.
        if (status >= 200 && t.onHead && !t.finishHead(status)) return 0;
        return size * count;
    }
    auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        auto value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
        auto name = line.substr(0, colon);
        // Runs before any body bytes arrive, while making room still saves work.
        if (http::sameName(name, "Content-Length")) t.reserveFor(c.status(), value);
        t.response.headers.emplace_back(std::string(name), std::string(value));
    }
    return size * count;
}

// Takes one piece of the body; a reply may come in many. Returning 0 for a piece that was refused
// aborts the transfer.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto& c = *static_cast<CurlTransfer*>(user);
    size_t n = size * count;
    c.t.heard();
    if (!c.t.finishHead(c.status())) return 0;
    return c.t.take(std::string_view(data, n)) ? n : 0;
}

// One of the few curl calls allowed from another thread while the multi handle is in use. It cuts
// a running curl_multi_poll short.
void wakeMulti(void* multi) { curl_multi_wakeup(static_cast<CURLM*>(multi)); }

// Owns the handle and its lists. Curl keeps only pointers to the lists, so they must live until
// the transfer is over, whichever way perform returns.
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

// Runs one exchange to its end on the calling thread and returns either the reply or a single
// error. The callbacks fill `t` meanwhile.
http::Outcome perform(const HttpSession::Options& options, HttpSession::Exchange& ex, const HttpRequest& request,
                      Transfer& t, bool streaming) {
    ensureCurl();
    if (ex.cancelled) return TransportError{TransportCode::cancelled, "Cancelled."};
    EasyHandle easy;
    if (!easy.h) return TransportError{TransportCode::other, "Couldn't start a transfer."};
    CurlTransfer c{t, easy.h};
    CURL* h = easy.h;
    curl_easy_setopt(h, CURLOPT_URL, t.urlText.c_str());
    // Keeps curl from using signals for its timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // An empty string also switches off the proxies named in environment variables.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    // A redirect comes back as an ordinary reply.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 demands that the certificate names the host; the option before it checks the chain.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (options.caFile) curl_easy_setopt(h, CURLOPT_CAINFO, options.caFile->c_str());
    // Curl reads 0 as no limit, hence the floor of 1: 0.0002 s gives 0.2 and is raised to 1 ms.
    auto ms = static_cast<long>(std::max(1.0, request.timeout.count() * 1000.0));
    // A clock of the session's own keeps the whole limit instead.
    if (!options.clock) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, ms);
    // The shortest limit wins: a 90 s request with a connectLimit of 10 s goes from 90000 to 60000
    // to 10000 ms.
    long connectMs = std::min(ms, 60000L);
    if (options.connectLimit)
        connectMs = std::min(connectMs, static_cast<long>(std::max(1.0, options.connectLimit->count() * 1000.0)));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    // Sends the connection elsewhere while the address, the Host header and the certificate check
    // keep the original name.
    for (const auto& entry : options.connectTo) easy.connectTo = curl_slist_append(easy.connectTo, entry.c_str());
    if (easy.connectTo) curl_easy_setopt(h, CURLOPT_CONNECT_TO, easy.connectTo);

    bool hasContentType = false;
    for (const auto& [k, v] : request.headers) {
        std::string line = k + ": " + v;
        // To curl "Name:" means leave the header out, while "Name;" sends it with an empty value.
        if (v.empty()) line = k + ";";
        easy.headers = curl_slist_append(easy.headers, line.c_str());
        if (http::sameName(k, "Content-Type")) hasContentType = true;
    }
    // curl adds these by itself unless told not to.
    easy.headers = curl_slist_append(easy.headers, "Expect:");
    // Otherwise curl would label the body as a web form.
    if (request.body && !hasContentType) easy.headers = curl_slist_append(easy.headers, "Content-Type:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, easy.headers);

    if (request.method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (request.method != "GET" || request.body) {
        // Setting a body turns the request into a POST, so even a GET that carries one needs its
        // method spelled out.
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (request.body) {
        // Curl doesn't copy the body, so `request` must stay unchanged until the transfer ends.
        // The explicit size lets it contain zero bytes.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    }
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeaderLine);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &c);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &c);

    CURLM* multi = curl_multi_init();
    ex.wakeBy(wakeMulti, multi);
    curl_multi_add_handle(multi, h);
    std::optional<TransportError> failure;
    // Without a quietLimit an ordinary exchange has no limit on silence. With a clock of the
    // session's own, none is measured here.
    std::optional<Duration> quiet = streaming ? std::optional<Duration>(options.idleLimit) : options.quietLimit;
    if (options.clock) quiet.reset();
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
        // Waits for at most 250 ms, so cancelling and silence are noticed soon even without a
        // wake-up.
        curl_multi_poll(multi, nullptr, 0, 250, nullptr);
    }
    CURLcode code = CURLE_OK;
    if (!failure) {
        int left = 0;
        // The result has to be read before the handle is removed, which discards its messages.
        while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
            if (m->msg == CURLMSG_DONE) code = m->data.result;
        }
    }
    // Withdrawn before the multi handle is freed, so that a late cancel can't wake a handle that
    // is gone.
    ex.wakeBy(nullptr, nullptr);
    curl_multi_remove_handle(multi, h);
    curl_multi_cleanup(multi);

    if (failure) return *failure;
    // A callback that refuses data also makes curl report a write error. The flags are looked at
    // first, or the caller would see other instead of the real cause.
    if (t.tooLarge) return TransportError{TransportCode::tooLarge, "The reply was larger than allowed."};
    if (t.refusedByReader || ex.cancelled) return TransportError{TransportCode::cancelled, "Cancelled."};
    if (code != CURLE_OK) return TransportError{codeOf(code), curl_easy_strerror(code)};
    // A reply without a body never reached onBody, so its head may still be unfinished here.
    if (!t.finishHead(c.status())) return TransportError{TransportCode::cancelled, "Cancelled."};
    return t.response;
}

const http::SecureTransport transport{http::secureTransportVersion, perform};

}  // namespace
}  // namespace velto::platform

// C linkage keeps the name unmangled, so it can be looked up in the loaded module. The object
// returned is static and lasts only as long as the module stays loaded.
extern "C" __attribute__((visibility("default"))) const velto::platform::http::SecureTransport* velto_secure_transport() {
    return &velto::platform::transport;
}
