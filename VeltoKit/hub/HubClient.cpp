/*
 * Sends the kit's calls to a hub over HTTP and picks the route they take. `build` makes a request
 * for the client's own address, `deliver` moves it to the chosen route and may send it once more
 * elsewhere, and `fetch` adds conditional reads and turns bad statuses into failures. A reply can
 * also start a background ask for the hub's addresses, which feeds the routes; AddressAsk counts
 * those asks so that a caller can wait for the last to end. Cancelled sends leave as an exception,
 * not as a failure value.
 */
#include "VeltoKit/hub/HubClient.h"

#include <map>

#include <asio.hpp>

#include "Platform/dispatch/LoopReturn.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/ThreadAnnotations.h"
#include "VeltoKit/foundation/Attachment.h"
#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/Chat.h"
#include "VeltoKit/foundation/ChatThread.h"
#include "VeltoKit/foundation/GroupStart.h"
#include "VeltoKit/foundation/HubKeyPrefix.h"
#include "VeltoKit/connection/HubErrorRules.h"
#include "VeltoKit/foundation/Message.h"
#include "VeltoKit/hub/HubEventStream.h"
#include "VeltoKit/hub/HubHello.h"

namespace velto::kit {

using platform::Duration;
using platform::HttpReply;
using platform::HttpRequest;
using platform::Result;
using platform::TransportCode;
using platform::Url;

namespace {

std::shared_ptr<platform::HttpSession> sharedRequestSession() {
    static auto s = std::make_shared<platform::HttpSession>(platform::HttpSession::Options{8, 64u << 20, Duration(35), {}, {}});
    return s;
}
std::shared_ptr<platform::HttpSession> sharedStreamSession() {
    static auto s = std::make_shared<platform::HttpSession>(platform::HttpSession::Options{16, 64u << 20, Duration(35), {}, {}});
    return s;
}

[[noreturn]] void throwCancelled() { throw asio::system_error(asio::error::operation_aborted); }

// Nothing of the request reached a hub, so another route may be tried.
bool isConnectionFailure(TransportCode c) {
    // Any other code leaves open whether the hub already acted, so `deliver` then repeats only
    // what `isSafeToRepeat` allows.
    return c == TransportCode::cannotConnect || c == TransportCode::cannotFindHost || c == TransportCode::dnsFailed ||
           c == TransportCode::notConnected || c == TransportCode::secureConnectionFailed ||
           c == TransportCode::foreignListener || c == TransportCode::listenerUnknown;
}

struct Move {
    std::string name;
    std::optional<std::string> address;
    std::string message;
};

// A move needs both the 410 status and a body with `movedAway`; otherwise the reply goes on as an
// ordinary one. Without an `error` text the message is made from the name, so a hub moved to
// "Attic" gives "This Velto moved to Attic."
std::optional<Move> movedIn(const HttpReply& reply) {
    if (reply.response.status != 410) return std::nullopt;
    auto body = platform::json::decode<Moved>(platform::json::PaddedBytes(reply.body));
    if (!body || !body->movedAway) return std::nullopt;
    return Move{body->movedAway->name, body->movedAway->address,
                body->error.value_or("This Velto moved to " + body->movedAway->name + ".")};
}

struct ActionRisk {
    std::string name;
    std::string risk;
    static ActionRisk read(const platform::json::Obj& o) {
        return ActionRisk{o.required<std::string>("name"), o.required<std::string>("risk")};
    }
};
struct ActionList {
    std::vector<ActionRisk> actions;
    static ActionList read(const platform::json::Obj& o) { return ActionList{o.required<std::vector<ActionRisk>>("actions")}; }
};

// The reading actions each hub address lists, asked once per process.
struct ReadActions {
    // Held just around the map, not across a wait: a coroutine may resume on another thread, and a
    // mutex must be unlocked by the thread that locked it.
    platform::Mutex lock;
    std::map<std::string, std::set<std::string>> known GUARDED_BY(lock);
    static ReadActions& shared() {
        static ReadActions* one = new ReadActions();
        return *one;
    }
};

}  // namespace

using AskWaiter = platform::LoopReturn<>;

AddressAsk::~AddressAsk() {
    platform::MutexLock g(lock_);
    if (running_ && executor_) asio::post(*executor_, [s = running_] { s->emit(asio::cancellation_type::terminal); });
}

// Replaces the running ask. The cancelled one still counts in `live_` until its own `end`: a
// second `begin` makes it 2, the first task's end 1, and waiters wake only at 0. The signal is
// emitted directly, so call this on the loop the earlier ask runs on.
void AddressAsk::begin(std::shared_ptr<asio::cancellation_signal> signal, asio::any_io_executor ex) {
    platform::MutexLock g(lock_);
    if (running_) running_->emit(asio::cancellation_type::terminal);
    running_ = std::move(signal);
    executor_ = ex;
    ++live_;
}

// Pairs with one `begin`. The waiters are taken out under the lock but called after it, since a
// woken task may come straight back into this object and lock it again.
void AddressAsk::end() {
    std::map<std::uint64_t, std::shared_ptr<void>> waking;
    {
        platform::MutexLock g(lock_);
        if (--live_ > 0) return;
        waking.swap(waiters_);
    }
    for (auto& [id, w] : waking) (*std::static_pointer_cast<AskWaiter>(w))();
}

asio::awaitable<void> AddressAsk::ended() {
    auto state = co_await asio::this_coro::cancellation_state;
    // A cancellation that already happened wouldn't fire the handler assigned below, so it is
    // checked first.
    if (state.cancelled() != asio::cancellation_type::none) co_return;
    {
        platform::MutexLock g(lock_);
        if (live_ == 0) co_return;
    }
    auto self = shared_from_this();
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [&self](auto handler) {
            auto slot = asio::get_associated_cancellation_slot(handler);
            auto waiter = std::make_shared<AskWaiter>(asio::get_associated_executor(handler), std::move(handler));
            std::uint64_t id = 0;
            {
                // Looked at again under the same lock that stores the waiter: the last `end` may
                // have come since the check above, and a waiter stored after it would have nothing
                // left to wake it.
                platform::MutexLock g(self->lock_);
                if (self->live_ > 0) {
                    id = self->nextWaiter_++;
                    self->waiters_.emplace(id, waiter);
                    waiter.reset();
                }
            }
            if (waiter) {
                (*waiter)();
                return;
            }
            if (!slot.is_connected()) return;
            // Only the ask holds the waiter: the slot's hold would keep a cycle through the waiting task.
            slot.assign([weak = std::weak_ptr<AddressAsk>(self), id](asio::cancellation_type) {
                auto ask = weak.lock();
                if (!ask) return;
                std::shared_ptr<void> w;
                {
                    // Both `end` and this cancel handler take the waiter out of the map under the
                    // lock, and only the one that gets it calls it, so the task resumes once.
                    platform::MutexLock g(ask->lock_);
                    auto found = ask->waiters_.find(id);
                    if (found == ask->waiters_.end()) return;
                    w = std::move(found->second);
                    ask->waiters_.erase(found);
                }
                (*std::static_pointer_cast<AskWaiter>(w))();
            });
        },
        asio::use_awaitable);
}

namespace {

// Ends one ask however its task ends: answered, failed, cancelled, or dropped unstarted with its loop.
struct AskEnd {
    std::shared_ptr<AddressAsk> ask;
    explicit AskEnd(std::shared_ptr<AddressAsk> a) : ask(std::move(a)) {}
    // Leaves the source empty, so passing the guard into the coroutine's frame still gives one
    // `end` per `begin`.
    AskEnd(AskEnd&& other) noexcept : ask(std::move(other.ask)) {}
    AskEnd(const AskEnd&) = delete;
    AskEnd& operator=(const AskEnd&) = delete;
    AskEnd& operator=(AskEnd&&) = delete;
    ~AskEnd() {
        if (ask) ask->end();
    }
};

}  // namespace

HubError HubClient::transportFailure(const platform::TransportError& error) {
    if (error.code == TransportCode::foreignListener) return HubError::notSent(true);
    if (error.code == TransportCode::listenerUnknown) return HubError::notSent(false);
    return HubError::unreachable();
}

const Url& HubClient::localAddress() {
    static const Url url = *Url::parse("http://127.0.0.1:7480");
    return url;
}

// A given session carries both requests and streams; without one the two go over separate
// process-wide sessions, so long streams take no place among the short requests. With no `routes`,
// requests go to `address_` as built.
HubClient::HubClient(Url address, std::string key, std::shared_ptr<platform::HttpSession> session, bool lookOnly,
                     std::shared_ptr<HubRoutes> routes, platform::Clock& clock, HubSignals& signals)
    : address_(std::move(address)), key_(std::move(key)), session_(session ? session : sharedRequestSession()),
      streamSession_(session ? session : sharedStreamSession()), cursor_(std::make_shared<StreamCursor>()),
      lookOnly_(lookOnly), routes_(std::move(routes)), signals_(signals), addressAsk_(std::make_shared<AddressAsk>()),
      clock_(clock) {}

HttpRequest HubClient::build(std::string method, std::string_view path, std::vector<std::pair<std::string, std::string>> query,
                             std::optional<platform::json::Ordered> body, std::optional<Duration> timeout) const {
    HttpRequest r;
    r.url = address_.appendingPath(path).withQuery(query);
    // Has to come before `method` is moved from: an emptied name would give a GET 20 s instead of
    // 10.
    r.timeout = timeout ? *timeout : (method == "GET" || method == "HEAD") ? Duration(10) : Duration(20);
    r.method = std::move(method);
    r.setHeader("Authorization", "Bearer " + key_);
    r.setHeader(RouteChoice::headerName, std::string(AddressChoice::word(
                                             AddressChoice::kind(address_).value_or(AddressChoice::Kind::away))));
    if (body) {
        r.setHeader("Content-Type", "application/json");
        r.body = platform::json::text(*body);
    }
    return r;
}

// Moves the request to the chosen base and keeps the route header in step with it. The header is
// set only where the request carries a hub key or already had the header, so other requests don't
// gain one.
HttpRequest HubClient::applying(const RouteChoice& choice, HttpRequest request) {
    request.url = request.url.rebased(choice.url);
    auto auth = request.header("Authorization");
    bool hubKey = auth && auth->starts_with("Bearer " + std::string(hubKeyPrefix));
    if (hubKey || request.header(RouteChoice::headerName)) request.setHeader(RouteChoice::headerName, choice.header());
    return request;
}

// Accepts the methods HTTP defines as idempotent, an empty method, and any JSON body with a
// non-empty string `clientId`. A POST with {"clientId":"a1"} passes; one with an empty or numeric
// id, or with a body that isn't an object, doesn't.
bool HubClient::isSafeToRepeat(const HttpRequest& request) {
    const auto& m = request.method;
    if (m.empty() || m == "GET" || m == "HEAD" || m == "PUT" || m == "DELETE") return true;
    if (!request.body) return false;
    auto id = platform::json::decodeWith<std::optional<std::string>>(*request.body, [](const platform::json::Val& v) {
        if (!v.isObject()) return std::optional<std::string>{};
        auto c = v.object().find("clientId");
        if (!c || !c->isString()) return std::optional<std::string>{};
        return std::optional<std::string>(std::string(c->stringView()));
    });
    return id && id.value() && !id.value()->empty();
}

// Sends as is, with no routing and no second try. Any reply counts as success, whatever its
// status, and is reported to `signals_`; a cancelled send throws.
asio::awaitable<Result<HttpReply, HubError>> HubClient::sendOnce(HttpRequest request) {
    auto session = session_;
    sending(request);
    auto sent = co_await session->send(std::move(request));
    if (!sent) {
        if (sent.error().code == TransportCode::cancelled) throwCancelled();
        co_return transportFailure(sent.error());
    }
    signals_.answered(&sent.value().response, clock_.now());
    co_return std::move(sent).value();
}

// Lets a look-only client send GET and HEAD, and an action only if the hub lists its risk as
// "read". When the list can't be had the answer is no and nothing is stored, so the next action
// asks again.
asio::awaitable<bool> HubClient::mayPass(const HttpRequest& request) {
    if (request.method.empty() || request.method == "GET" || request.method == "HEAD") co_return true;
    auto parts = request.url.pathSegments();
    // The name is the segment after "actions": "api/v1/actions/modules.read" is looked up as
    // "modules.read", while a POST to another kind of route is refused.
    if (parts.size() < 2 || parts[parts.size() - 2] != "actions") co_return false;
    std::string name = parts.back();
    auto& reads = ReadActions::shared();
    std::string where = address_.text();
    {
        platform::MutexLock g(reads.lock);
        auto it = reads.known.find(where);
        if (it != reads.known.end()) co_return it->second.count(name) > 0;
    }
    // No endless loop: this goes through `deliver` and back into `mayPass` as a GET, which passes
    // at once.
    auto listed = co_await readActions();
    if (!listed) co_return false;
    platform::MutexLock g(reads.lock);
    reads.known[where] = listed.value();
    co_return listed.value().count(name) > 0;
}

asio::awaitable<Result<std::set<std::string>, HubFailure>> HubClient::readActions() {
    auto request = build("GET", "api/v1/actions", {}, std::nullopt, Duration(10));
    auto body = co_await fetch(std::move(request));
    if (!body) co_return body.error();
    auto list = platform::json::decode<ActionList>(platform::json::PaddedBytes(body.value()));
    if (!list) co_return HubFailure(list.error());
    std::set<std::string> out;
    for (auto& a : list->actions)
        if (a.risk == "read") out.insert(a.name);
    co_return out;
}

// Picks a route, sends, and after a move or a failed route may try one other. That second send
// goes through `sendOnce`, so this makes at most two, and a second 410 comes back as an ordinary
// reply.
asio::awaitable<Result<HttpReply, HubError>> HubClient::deliver(HttpRequest request) {
    if (lookOnly_) {
        bool pass = co_await mayPass(request);
        if (!pass) co_return HubError::server(std::string(lookOnlyWords));
    }
    if (!routes_) {
        auto once = co_await sendOnce(std::move(request));
        co_return once;
    }
    auto routes = routes_;
    RouteChoice choice = co_await routes->resolveChoice();
    HttpRequest routed = applying(choice, request);
    Url sentTo = routed.url;
    auto session = session_;
    sending(routed);
    auto sent = co_await session->send(std::move(routed));
    if (sent) {
        signals_.answered(&sent.value().response, clock_.now());
        auto move = movedIn(sent.value());
        if (!move) {
            // Started but not awaited, so the reply isn't held up by the ask.
            if (!lookOnly_ && routes->dueToAsk()) startAddressAsk(co_await asio::this_coro::executor);
            co_return std::move(sent).value();
        }
        routes->movedAway(sentTo, move->name, move->address);
        RouteChoice next = co_await routes->resolveChoice();
        HttpRequest again = applying(next, request);
        // Following is pointless if the choice is still the origin that said it moved, and the
        // local address isn't taken as the hub's new place either; the caller then gets the move's
        // message as a server error.
        if (sameOrigin(again.url, sentTo) || sameOrigin(again.url, localAddress())) co_return HubError::server(move->message);
        auto resent = co_await sendOnce(std::move(again));
        co_return resent;
    }
    auto code = sent.error().code;
    if (code == TransportCode::cancelled) throwCancelled();
    routes->failed(sentTo);
    if (isConnectionFailure(code) || isSafeToRepeat(request)) {
        RouteChoice next = co_await routes->resolveChoice();
        HttpRequest again = applying(next, request);
        // A second try goes only to another origin; otherwise the first failure is returned.
        if (!sameOrigin(again.url, sentTo)) {
            auto resent = co_await sendOnce(std::move(again));
            co_return resent;
        }
    }
    co_return transportFailure(sent.error());
}

// A GET goes out with the tag of its kept body, if there is one, and a 304 then gives that body
// back. The key is made from the URL before routing plus `key_`, so the same read finds its kept
// body whichever route carried it.
asio::awaitable<Result<std::string, HubFailure>> HubClient::fetch(HttpRequest request) {
    std::optional<std::string> cacheKey;
    std::optional<ETags::Kept> kept;
    bool isGet = request.method == "GET";
    if (isGet) {
        cacheKey = ETags::key(request.url, key_);
        kept = ETags::shared().lookUp(*cacheKey);
        if (kept) request.setHeader("If-None-Match", kept->tag);
    }
    auto reply = co_await deliver(std::move(request));
    if (!reply) co_return HubFailure(reply.error());
    auto& r = reply.value();
    // With the padding as spare room, so the kept body is read in place as a fresh one is.
    if (kept && r.response.status == 304) co_return platform::json::paddedCopy(*kept->data);
    if (auto failure = checkStatus(&r.response, &r.body)) co_return HubFailure(*failure);
    // Comes after the status check, so a failing reply can't replace the kept body.
    if (isGet) ETags::shared().keep(r.response, r.body, *cacheKey);
    co_return std::move(r.body);
}

HubAPI::Call<std::optional<std::string>> HubClient::request(Reading reading, std::string method, std::string path,
                                                          Query query, std::optional<platform::json::Ordered> body,
                                                          std::optional<Duration> limit) {
    // Worked out before `method` and `body` are moved into `build`.
    const bool bodiless = !body && method != "GET" && method != "HEAD";
    auto built = build(std::move(method), path, std::move(query), std::move(body), limit);
    // Nothing to send, said with a length of 0 (no JSON, so no Content-Type).
    if (bodiless) built.body = std::string();
    if (reading == Reading::kept) {
        auto result = co_await fetch(std::move(built));
        if (!result) co_return result.error();
        co_return std::optional<std::string>(std::move(result).value());
    }
    auto reply = co_await deliver(std::move(built));
    if (!reply) co_return HubFailure(reply.error());
    auto& r = reply.value();
    if (r.response.status == 404) co_return std::optional<std::string>{};
    if (auto failure = checkStatus(&r.response, &r.body)) co_return HubFailure(*failure);
    co_return std::optional<std::string>(std::move(r.body));
}

asio::awaitable<Result<std::string, HubFailure>> HubClient::action(std::string name, platform::json::Ordered input) {
    auto result = co_await action(std::move(name), std::move(input), Duration(20));
    co_return result;
}

asio::awaitable<Result<std::string, HubFailure>> HubClient::action(std::string name, platform::json::Ordered input,
                                                                   Duration timeout) {
    // The name is one segment: a "/" or ".." in it can't reach another route.
    std::string path = "api/v1/actions/" + platform::escapePathSegment(name);
    auto result = co_await fetch(build("POST", path, {}, std::move(input), timeout));
    co_return result;
}

// Goes round `fetch` because a 404 here is an answer, a hub without this route, and not a failure;
// no tag is sent either.
asio::awaitable<Result<std::optional<HubHello>, HubFailure>> HubClient::hello() {
    auto built = build("GET", "api/v1/hello", {}, std::nullopt, Duration(10));
    auto reply = co_await deliver(std::move(built));
    if (!reply) co_return HubFailure(reply.error());
    if (reply.value().response.status == 404) co_return std::optional<HubHello>{};
    if (auto failure = checkStatus(&reply.value().response, &reply.value().body)) co_return HubFailure(*failure);
    auto read = platform::json::decode<HubHello>(platform::json::PaddedBytes(reply.value().body));
    if (!read) co_return HubFailure(read.error());
    co_return std::optional<HubHello>(read.value());
}

HubEventStream HubClient::events(asio::any_io_executor executor) {
    // The exchange may last for days; it ends when no byte arrives within the stream session's idle limit.
    auto request = build("GET", "api/v1/stream", {}, std::nullopt, Duration(HubEventStream::streamLimitSeconds));
    request.setHeader("Accept", "text/event-stream");
    request.setHeader("Accept-Encoding", "identity");
    request.setHeader("Cache-Control", "no-cache");
    // Lets the hub go on after the last stored event, as a standard event stream client does; with
    // no stored id the header is left out.
    if (auto last = cursor_->stored()) request.setHeader("Last-Event-ID", *last);
    return HubEventStream::open(*this, std::move(request), std::move(executor));
}

asio::awaitable<void> HubClient::networkChanged() {
    if (routes_) routes_->networkChanged();
    co_return;
}

asio::awaitable<void> HubClient::addressAsksEnded() const {
    auto ask = addressAsk_;
    co_await ask->ended();
}

// Asks for the hub's address list in the background and hands it to the routes. `begin` comes
// before the spawn so that a caller of `addressAsksEnded` already sees the ask; the AskEnd made
// for the task ends it, even if the task never runs. Failures are dropped, as nobody waits for a
// result.
void HubClient::startAddressAsk(asio::any_io_executor ex) {
    auto signal = std::make_shared<asio::cancellation_signal>();
    addressAsk_->begin(signal, ex);
    // Sent without a conditional read: the routes judge the list by the route it came over, and a kept
    // body may have come over another one.
    auto ask = [](HubClient client, std::shared_ptr<HubRoutes> routes, AskEnd) -> asio::awaitable<void> {
        auto built = client.build("GET", "api/v1/addresses", {}, std::nullopt, Duration(10));
        auto sent = co_await client.deliver(std::move(built));
        if (!sent) co_return;
        auto& answer = sent.value();
        // Whoever took a connection that no table could judge may be another account on this computer.
        if (answer.response.peerUnchecked || checkStatus(&answer.response, &answer.body)) co_return;
        auto reply = platform::json::decode<HubAddressesReply>(platform::json::PaddedBytes(answer.body));
        // A newer ask may have cancelled this one after its reply came; the older list must then
        // not reach the routes.
        auto state = co_await asio::this_coro::cancellation_state;
        if (!reply || state.cancelled() != asio::cancellation_type::none) co_return;
        routes->learnAddresses(reply.value(), answer.response.url);
    };
    // The frame holds its own client, routes and guard, so the task doesn't depend on this object.
    // The completion handler holds the signal because the bound slot points into it, and swallows
    // the exception a cancelled ask ends with.
    asio::co_spawn(ex, ask(*this, routes_, AskEnd(addressAsk_)), asio::bind_cancellation_slot(signal->slot(), [signal](std::exception_ptr) {}));
}

}  // namespace velto::kit
