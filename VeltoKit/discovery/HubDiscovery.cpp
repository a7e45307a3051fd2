/*
 * Keeps at most one browse going and holds its latest list of hubs, which callers read at once or
 * after a short settling wait. The browser reports on its own thread, and each report names the
 * browser it came from, so a late one can't alter the hubs of a newer browse. One lock guards the
 * shared state; browsers are let go and the change handler is called outside it.
 */
#include "VeltoKit/discovery/HubDiscovery.h"

#include "VeltoKit/discovery/AvahiBrowser.h"

namespace velto::kit {

using platform::Duration;

HubDiscovery::HubDiscovery(ServiceBrowserMaker makeBrowser, platform::Clock& clock)
    : makeBrowser_(std::move(makeBrowser)), clock_(clock) {}

std::shared_ptr<HubDiscovery> HubDiscovery::make(ServiceBrowserMaker makeBrowser, platform::Clock& clock) {
    return std::make_shared<HubDiscovery>(std::move(makeBrowser), clock);
}

std::shared_ptr<HubDiscovery> HubDiscovery::shared(platform::Clock& clock) {
    // Kept to the end of the process: a browse may still call back while it exits.
    static auto* one = new std::shared_ptr<HubDiscovery>(make(AvahiBrowser::maker(), clock));
    return *one;
}

void HubDiscovery::start() {
    platform::MutexLock g(lock_);
    if (browser_) return;
    // Set before a browser is asked for, so a settling wait still runs out when the maker gives
    // none.
    startedAt_ = clock_.uptime();
    auto browser = makeBrowser_(std::string(serviceType));
    if (!browser) return;
    browser_ = browser;
    // Weak on both sides: the browser keeps its handlers, so a strong pointer to it in them would
    // keep it alive for good.
    std::weak_ptr<HubDiscovery> self = weak_from_this();
    std::weak_ptr<ServiceBrowser> weak = browser;
    ServiceBrowser::Handlers handlers;
    handlers.state = [self, weak](ServiceBrowser::State state, std::optional<ServiceBrowser::Error> error) {
        auto d = self.lock();
        auto b = weak.lock();
        if (d && b) d->stateChanged(b.get(), state, error);
    };
    handlers.results = [self, weak](std::vector<ServiceBrowser::Result> results) {
        auto d = self.lock();
        auto b = weak.lock();
        if (d && b) d->resultsChanged(b.get(), results);
    };
    // The lock is still held here, and both handlers take it, so a browser must not call them from
    // inside its start().
    browser->start(std::move(handlers));
}

void HubDiscovery::stop() {
    std::shared_ptr<ServiceBrowser> old;
    {
        platform::MutexLock g(lock_);
        if (browser_) browser_->cancel();
        old = std::move(browser_);
        browser_.reset();
        hubs_.clear();
    }
    // Let go outside the lock: a browser may wait for its thread, which may be waiting for the lock.
    old.reset();
}

std::vector<FoundHub> HubDiscovery::found() const {
    platform::MutexLock g(lock_);
    return hubs_;
}

std::vector<FoundHub> HubDiscovery::foundNow() {
    start();
    return found();
}

asio::awaitable<std::vector<FoundHub>> HubDiscovery::foundAfterSettling(double settle) {
    start();
    for (;;) {
        bool give = false;
        {
            // The lock ends with this block, before the coroutine sleeps. Time counts from the
            // start of the browse, not from this call: with a settle of 1.5, a browse already 2
            // seconds old gives its list at once.
            platform::MutexLock g(lock_);
            give = !hubs_.empty() || !startedAt_ || (clock_.uptime() - *startedAt_).count() >= settle || blocked_;
        }
        if (give) co_return found();
        // A cancelled waiter gets what there is now; sleeping again would only spin.
        bool slept = co_await clock_.sleep(Duration(0.1));
        if (!slept) co_return found();
    }
}

bool HubDiscovery::notAllowed() const {
    platform::MutexLock g(lock_);
    return blocked_;
}

void HubDiscovery::onChange(std::function<void()> handler) {
    platform::MutexLock g(lock_);
    changeHandler_ = std::move(handler);
}

namespace {

// A free coroutine holds its shared pointer as a parameter and so keeps the discovery alive while
// it waits; a lambda's captures would go with the lambda.
asio::awaitable<std::vector<FoundHub>> settled(std::shared_ptr<HubDiscovery> discovery, double settle) {
    auto hubs = co_await discovery->foundAfterSettling(settle);
    co_return hubs;
}

asio::awaitable<std::vector<FoundHub>> soFar(std::shared_ptr<HubDiscovery> discovery) { co_return discovery->foundNow(); }

}  // namespace

std::function<asio::awaitable<std::vector<FoundHub>>()> HubDiscovery::settlingSource(double settle) {
    return [self = shared_from_this(), settle] { return settled(self, settle); };
}

std::function<asio::awaitable<std::vector<FoundHub>>()> HubDiscovery::nowSource() {
    return [self = shared_from_this()] { return soFar(self); };
}

void HubDiscovery::stateChanged(const ServiceBrowser* from, ServiceBrowser::State state,
                                const std::optional<ServiceBrowser::Error>& error) {
    {
        platform::MutexLock g(lock_);
        // Any report without a policy-denied error clears this, so a browse that becomes ready
        // lifts an earlier refusal.
        blocked_ = state != ServiceBrowser::State::ready && error && error->code == ServiceBrowser::policyDenied;
    }
    callChangeHandler();
    if (state != ServiceBrowser::State::failed) return;
    std::shared_ptr<ServiceBrowser> old;
    {
        platform::MutexLock g(lock_);
        // A browser already replaced or stopped must not end the current browse. Clearing browser_
        // lets the next start() make a new one.
        if (browser_.get() != from) return;
        browser_->cancel();
        old = std::move(browser_);
        browser_.reset();
        hubs_.clear();
    }
    // The handler that called this still holds a reference, so the browser isn't destroyed in the
    // middle of its own report.
    old.reset();
}

void HubDiscovery::resultsChanged(const ServiceBrowser* from, const std::vector<ServiceBrowser::Result>& results) {
    std::vector<FoundHub> list;
    // Services without a name or a TXT record are passed over, so one still being resolved doesn't
    // show up as a hub.
    for (const auto& r : results)
        if (r.serviceName && r.txt)
            if (auto hub = FoundHub::from(*r.serviceName, *r.txt)) list.push_back(std::move(*hub));
    {
        platform::MutexLock g(lock_);
        if (browser_.get() == from) hubs_ = std::move(list);
    }
    callChangeHandler();
}

void HubDiscovery::callChangeHandler() {
    std::function<void()> handler;
    {
        platform::MutexLock g(lock_);
        // Copied under the lock and called outside it, because the handler may well call found()
        // or onChange(), which take the same lock.
        handler = changeHandler_;
    }
    if (handler) handler();
}

}  // namespace velto::kit
