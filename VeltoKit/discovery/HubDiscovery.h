#pragma once
// The kit's one browser for hubs announcing themselves on the local network, with a short wait that
// lets the first answers arrive. Callable from any thread; the change handler runs on the browser's.

#include <asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/foundation/ThreadAnnotations.h"
#include "VeltoKit/hub/FoundHub.h"
#include "VeltoKit/discovery/ServiceBrowser.h"

namespace velto::kit {

// Made shared: the browser's handlers look for it from the browser's own thread, and the route keepers'
// sources keep it for as long as they may ask.
class HubDiscovery : public std::enable_shared_from_this<HubDiscovery> {
public:
    static constexpr std::string_view serviceType = "_velto._tcp";
    // How long the widget's route keeper waits for a browse to settle.
    static constexpr double widgetSettle = 1.5;

    // `clock` times the settling wait; its sleeps run on the main loop.
    static std::shared_ptr<HubDiscovery> make(ServiceBrowserMaker makeBrowser, platform::Clock& clock);
    // The process's one instance, browsing through Avahi; made on first use with that caller's clock.
    static std::shared_ptr<HubDiscovery> shared(platform::Clock& clock);

    HubDiscovery(ServiceBrowserMaker makeBrowser, platform::Clock& clock);

    // Begins browsing unless a browse is running.
    void start();
    // Ends the browse and forgets the hubs; whether access was refused is kept.
    void stop();
    // The hubs found so far, in the order the browser gives them; starts nothing.
    std::vector<FoundHub> found() const;
    // Starts browsing when needed and gives the hubs found so far.
    std::vector<FoundHub> foundNow();
    // Starts browsing when needed and waits, on the main loop, until a hub is found, the browse has run
    // for `settle` seconds, access is refused, or the waiting task is cancelled.
    asio::awaitable<std::vector<FoundHub>> foundAfterSettling(double settle);
    // Local-network access was refused.
    bool notAllowed() const;
    // Replaces the one change handler (none stops the calls). No model's observer: the browser calls it
    // on its own thread, so the holder hops to its loop itself.
    void onChange(std::function<void()> handler);

    // For a route keeper's sources: the hubs after settling, and the hubs found so far.
    std::function<asio::awaitable<std::vector<FoundHub>>()> settlingSource(double settle);
    std::function<asio::awaitable<std::vector<FoundHub>>()> nowSource();

private:
    void stateChanged(const ServiceBrowser* from, ServiceBrowser::State state,
                      const std::optional<ServiceBrowser::Error>& error);
    void resultsChanged(const ServiceBrowser* from, const std::vector<ServiceBrowser::Result>& results);
    void callChangeHandler();

    ServiceBrowserMaker makeBrowser_;
    platform::Clock& clock_;

    mutable platform::Mutex lock_;
    std::shared_ptr<ServiceBrowser> browser_ GUARDED_BY(lock_);
    std::vector<FoundHub> hubs_ GUARDED_BY(lock_);
    bool blocked_ GUARDED_BY(lock_) = false;
    std::optional<platform::Duration> startedAt_ GUARDED_BY(lock_);  // on the uptime clock
    std::function<void()> changeHandler_ GUARDED_BY(lock_);
};

}  // namespace velto::kit
