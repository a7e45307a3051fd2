/*
 * Browses for one service type through Avahi and reports states and result lists to the handlers.
 * start() fills a Core and starts a poll thread, whose first timeout makes the client; the running
 * client makes the browser, and a newly seen service gets a resolver that fetches its TXT record.
 * From then on the Core belongs to the poll thread and needs no lock, except that `cancelled` may
 * be set from elsewhere. Teardown stops that thread before it frees anything.
 */
#include "VeltoKit/discovery/AvahiBrowser.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>
#include <avahi-common/timeval.h>

#include <atomic>
#include <set>
#include <tuple>

#include "Platform/dispatch/ExitGate.h"
#include "Platform/dispatch/Unjoined.h"
#include "Platform/foundation/LazyLibrary.h"

namespace velto::kit {

namespace {

// The Avahi functions used below are reached as members of AvahiCalls, so a new call needs its
// name in this list first.
#define VELTO_AVAHI_CALLS(X) X(avahi_client_errno) X(avahi_client_free) X(avahi_client_new) X(avahi_elapse_time) X(avahi_free) X(avahi_service_browser_free) X(avahi_service_browser_new) X(avahi_service_resolver_free) X(avahi_service_resolver_new) X(avahi_strerror) X(avahi_string_list_get_next) X(avahi_string_list_get_pair) X(avahi_threaded_poll_free) X(avahi_threaded_poll_get) X(avahi_threaded_poll_new) X(avahi_threaded_poll_start) X(avahi_threaded_poll_stop)
VELTO_LAZY_CALLS(AvahiCalls, VELTO_AVAHI_CALLS)

// Opened by the first browse (its common library comes with it); none when it isn't installed.
const AvahiCalls* avahiCalls() { return platform::lazyCalls<AvahiCalls>("libavahi-client.so.3"); }
// Once a browse has started, the calls are there.
const AvahiCalls& avahi() { return *avahiCalls(); }

}  // namespace

struct AvahiBrowser::Core {
    // Tells services apart without the interface or protocol, so one service announced over both
    // IPv4 and IPv6 is one entry.
    struct Key {
        std::string name, type, domain;
        auto operator<=>(const Key&) const = default;
    };
    struct Seen {
        // The interface and protocol pairs the service is currently seen on; the entry is dropped
        // when the last one goes.
        std::set<std::pair<AvahiIfIndex, AvahiProtocol>> where;
        // None until a resolver has answered; an answer with no pairs gives an empty map instead.
        std::optional<std::map<std::string, std::string>> txt;
    };

    std::string type;
    Handlers handlers;
    // Atomic because cancel() and the destructor set it from other threads while poll callbacks
    // read it. It is not cleared again, so a cancelled browser stays silent.
    std::atomic<bool> cancelled{false};
    AvahiThreadedPoll* poll = nullptr;
    // Set only until onKickoff has run; destroy() frees it if the thread stopped before that.
    AvahiTimeout* kickoff = nullptr;
    AvahiClient* client = nullptr;
    ::AvahiServiceBrowser* browser = nullptr;
    // Resolvers still waiting for an answer. onResolved takes its own out, and destroy() frees
    // those left.
    std::set<AvahiServiceResolver*> resolvers;
    std::map<Key, Seen> services;
};

namespace {

using Core = AvahiBrowser::Core;

// Set on every poll thread: a browser let go there can't wait for its own thread to stop.
thread_local bool onPollThread = false;

ServiceBrowser::Error errorOf(int code) {
    // The daemon's bus refusing this program is the nearest thing to the system refusing local-network access.
    if (code == AVAHI_ERR_ACCESS_DENIED) return {ServiceBrowser::policyDenied, "PolicyDenied"};
    return {code, avahi().avahi_strerror(code)};
}

// The handlers run under a pass of the exit gate: exit waits for one under way, and none starts after.
void tell(Core& c, ServiceBrowser::State state, std::optional<ServiceBrowser::Error> error) {
    // The flag is read just before the call, so a handler already under way runs on after cancel()
    // has returned.
    if (!c.cancelled && c.handlers.state) platform::unlessExiting([&] { c.handlers.state(state, std::move(error)); });
}

void tellResults(Core& c) {
    if (c.cancelled || !c.handlers.results) return;
    std::vector<ServiceBrowser::Result> out;
    // Sends the whole list, not a change, in the map's key order. A service not yet resolved is in
    // it without a txt.
    for (const auto& [key, seen] : c.services) out.push_back({key.name, seen.txt});
    platform::unlessExiting([&] { c.handlers.results(std::move(out)); });
}

void onResolved(AvahiServiceResolver* r, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, const char* name,
                const char* type, const char* domain, const char*, const AvahiAddress*, uint16_t, AvahiStringList* txt,
                AvahiLookupResultFlags, void* user) {
    auto& c = *static_cast<Core*>(user);
    // A resolver serves for one event, whether found or failed. Taking it out of the set before
    // freeing it keeps destroy() from freeing it a second time.
    c.resolvers.erase(r);
    avahi().avahi_service_resolver_free(r);
    if (event != AVAHI_RESOLVER_FOUND || c.cancelled) return;
    auto it = c.services.find(Core::Key{name ? name : "", type ? type : "", domain ? domain : ""});
    // The service may have been removed while its resolver was at work. Adding it back here would
    // leave an entry with no place it is seen on, which no removal event would clear.
    if (it == c.services.end()) return;
    std::map<std::string, std::string> record;
    for (AvahiStringList* l = txt; l; l = avahi().avahi_string_list_get_next(l)) {
        char* k = nullptr;
        char* v = nullptr;
        size_t n = 0;
        if (avahi().avahi_string_list_get_pair(l, &k, &v, &n) != 0) continue;
        // A repeated key keeps its first value, and a key without a value gets an empty text. The
        // length is passed on because a TXT value may hold zero bytes. Avahi allocates both
        // strings, so both go back through its own free.
        record.emplace(k, v ? std::string(v, n) : std::string());
        avahi().avahi_free(k);
        avahi().avahi_free(v);
    }
    it->second.txt = std::move(record);
    tellResults(c);
}

void onBrowse(::AvahiServiceBrowser*, AvahiIfIndex iface, AvahiProtocol proto, AvahiBrowserEvent event,
              const char* name, const char* type, const char* domain, AvahiLookupResultFlags, void* user) {
    auto& c = *static_cast<Core*>(user);
    if (c.cancelled) return;
    Core::Key key{name ? name : "", type ? type : "", domain ? domain : ""};
    switch (event) {
        case AVAHI_BROWSER_NEW: {
            auto& seen = c.services[key];
            seen.where.insert({iface, proto});
            // A service already resolved needs no second resolver when it turns up on another
            // interface. Until the first answer each sighting starts its own, and a later answer
            // replaces the earlier txt. Results are told once an answer is in, not here.
            if (seen.txt) break;
            auto* r = avahi().avahi_service_resolver_new(c.client, iface, proto, name, type, domain, AVAHI_PROTO_UNSPEC,
                                                 AvahiLookupFlags(0), onResolved, &c);
            if (r) c.resolvers.insert(r);
            break;
        }
        case AVAHI_BROWSER_REMOVE: {
            auto it = c.services.find(key);
            if (it == c.services.end()) break;
            it->second.where.erase({iface, proto});
            // Seen over IPv4 and IPv6, a service stays listed when only one of the two goes away.
            if (it->second.where.empty()) c.services.erase(it);
            tellResults(c);
            break;
        }
        case AVAHI_BROWSER_FAILURE:
            tell(c, ServiceBrowser::State::failed, errorOf(avahi().avahi_client_errno(c.client)));
            break;
        default:
            break;
    }
}

void onClient(AvahiClient* client, AvahiClientState state, void* user) {
    auto& c = *static_cast<Core*>(user);
    if (c.cancelled) return;
    switch (state) {
        case AVAHI_CLIENT_S_RUNNING:
            // Called from inside avahi_client_new too, before c.client is set.
            if (!c.browser) {
                c.client = client;
                c.browser = avahi().avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, c.type.c_str(),
                                                      nullptr, AvahiLookupFlags(0), onBrowse, &c);
                if (!c.browser) {
                    tell(c, ServiceBrowser::State::failed, errorOf(avahi().avahi_client_errno(client)));
                    return;
                }
            }
            tell(c, ServiceBrowser::State::ready, std::nullopt);
            break;
        case AVAHI_CLIENT_FAILURE:
            tell(c, ServiceBrowser::State::failed, errorOf(avahi().avahi_client_errno(client)));
            break;
        default:
            break;
    }
}

void onKickoff(AvahiTimeout* t, void* user) {
    // This is the first callback on the new thread, so the mark is set before any handler could
    // let go of the browser there.
    onPollThread = true;
    auto& c = *static_cast<Core*>(user);
    avahi().avahi_threaded_poll_get(c.poll)->timeout_free(t);
    // Forgotten once freed, so that destroy() doesn't free the timeout again.
    c.kickoff = nullptr;
    if (c.cancelled) return;
    int error = 0;
    // Without the no-fail flag, this fails when no daemon is running rather than waiting for one
    // to appear.
    AvahiClient* client = avahi().avahi_client_new(avahi().avahi_threaded_poll_get(c.poll), AvahiClientFlags(0), onClient, &c, &error);
    if (!client) {
        tell(c, ServiceBrowser::State::failed, errorOf(error));
        return;
    }
    c.client = client;
}

void destroy(Core* c) {
    // Stopping waits for the poll thread, so no callback runs during the frees below; it must
    // therefore not be called on that thread. Resolvers and browser go before the client, because
    // freeing a client also frees what hangs on it and would leave their pointers dangling. The
    // timeout needs the poll's functions, so the poll goes last.
    if (c->poll) avahi().avahi_threaded_poll_stop(c->poll);
    for (auto* r : c->resolvers) avahi().avahi_service_resolver_free(r);
    if (c->browser) avahi().avahi_service_browser_free(c->browser);
    if (c->client) avahi().avahi_client_free(c->client);
    if (c->kickoff) avahi().avahi_threaded_poll_get(c->poll)->timeout_free(c->kickoff);
    if (c->poll) avahi().avahi_threaded_poll_free(c->poll);
    delete c;
}

}  // namespace

AvahiBrowser::AvahiBrowser(std::string serviceType) : type_(std::move(serviceType)) {}

AvahiBrowser::~AvahiBrowser() {
    if (!core_) return;
    // Set first, so callbacks that still arrive before the thread stops tell nothing. On a poll
    // thread the teardown is handed to another thread; it captures the Core's pointer by value
    // because this object is gone by then.
    core_->cancelled = true;
    if (onPollThread)
        platform::postUnjoinedUntilExit([core = core_] { destroy(core); });
    else
        destroy(core_);
}

void AvahiBrowser::start(Handlers handlers) {
    // A second start() does nothing while a Core exists, even after cancel(); browsing again takes
    // a new browser.
    if (core_) return;
    if (!avahiCalls()) {
        platform::postUnjoinedUntilExit([handlers] {
            if (handlers.state)
                handlers.state(State::failed, Error{AVAHI_ERR_NOT_SUPPORTED, "The Avahi client library isn't installed."});
        });
        return;
    }
    // The Core is filled completely before the thread starts, since nothing guards these fields
    // afterwards.
    core_ = new Core;
    core_->type = type_;
    core_->handlers = handlers;
    core_->poll = avahi().avahi_threaded_poll_new();
    if (!core_->poll) {
        // Never from inside start(): the caller may hold its own lock.
        platform::postUnjoinedUntilExit([handlers] {
            if (handlers.state) handlers.state(State::failed, errorOf(AVAHI_ERR_NO_MEMORY));
        });
        return;
    }
    // The client is made on the poll thread, so that even its first state arrives there.
    timeval now{};
    // Zero milliseconds from now is the present time, so the timeout is due as soon as the loop
    // runs.
    avahi().avahi_elapse_time(&now, 0, 0);
    const AvahiPoll* api = avahi().avahi_threaded_poll_get(core_->poll);
    core_->kickoff = api->timeout_new(api, &now, onKickoff, core_);
    avahi().avahi_threaded_poll_start(core_->poll);
}

void AvahiBrowser::cancel() {
    // Only silences the browse, without waiting or freeing, so it can be called with a lock held;
    // the thread runs on until the destructor.
    if (core_) core_->cancelled = true;
}

ServiceBrowserMaker AvahiBrowser::maker() {
    return [](const std::string& type) -> std::shared_ptr<ServiceBrowser> { return std::make_shared<AvahiBrowser>(type); };
}

}  // namespace velto::kit
