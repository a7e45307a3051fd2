#pragma once
// The route keeper of one hub key: chooses between the hub's addresses on this computer, at home and
// away, keeps the choice for a while, and learns where the hub is. Lives on the main loop; its
// coroutines are re-entrant at their waits.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/defaults/UserDefaults.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/log/Logger.h"
#include "Platform/net/Url.h"
#include "VeltoKit/hub/AddressChoice.h"
#include "VeltoKit/hub/FoundHub.h"
#include "VeltoKit/hub/HelloProbe.h"
#include "VeltoKit/hub/HubMemory.h"
#include "VeltoKit/hub/HubReplies.h"
#include "VeltoKit/connection/HubSignals.h"
#include "VeltoKit/hub/RouteChoice.h"

namespace velto::kit {

// Made shared: a route choice under way holds it to its end, since every caller waiting on that choice
// must be woken with its answer.
class HubRoutes : public std::enable_shared_from_this<HubRoutes> {
public:
    using ProbeResult = kit::ProbeResult;

    struct Sources {
        using Found = std::function<asio::awaitable<std::vector<FoundHub>>()>;
        Found found;
        Found foundNow;  // may be empty
        std::function<std::vector<platform::Url>()> configured;
        std::function<std::vector<platform::Url>()> guesses;
    };

    static constexpr double keepFor = 30;
    static constexpr double reuseFor = 300;
    static constexpr double verifyEvery = 600;
    static constexpr double distrustFor = 600;
    static constexpr double workedRecently = 86400;
    static constexpr double askEvery = 21600;
    static constexpr int maxRaces = 6;

    // `store` holds the memory (the suite's defaults, or the standard ones).
    static std::shared_ptr<HubRoutes> make(std::string key, Sources sources, HubSignals& signals,
                                           platform::UserDefaults& store, platform::Clock& clock,
                                           HelloProbe probe = askHello());

    const HubMemory& known() const { return memory_; }

    asio::awaitable<platform::Url> resolve();
    asio::awaitable<RouteChoice> resolveChoice();
    void failed(const platform::Url& address);
    void networkChanged();

    // A reply to a request that carried the key said the hub moved. The key goes to whoever answers a
    // route, so the new address is believed only when `address` is trusted (see learnAddresses).
    void movedAway(const platform::Url& address, const std::string& name, const std::optional<std::string>& newAddress);
    // Adopts an id only where none is kept yet, or the kept one, leaving `idTrusted` as it is: a route
    // choice learns so the id of a hub it found only by an announcement, and by learnOver any other.
    void learn(const std::optional<std::string>& id, const std::optional<std::string>& name);
    bool dueToAsk();
    // The hub's own list of its addresses, as it came over `via`. Believed only when `via` was trusted
    // before it: configured, the hub installed here (the guesses), or remembered from such a list; an
    // address that was only announced proves nothing, however it names itself. An id kept from an
    // announcement gives way to the one of a list over a configured or installed route.
    void learnAddresses(const HubAddressesReply& reply, const platform::Url& via);

    HubRoutes(std::string key, Sources sources, HubSignals& signals, platform::UserDefaults& store,
              platform::Clock& clock, HelloProbe probe);

private:
    struct Kept {
        platform::Url url;
        platform::Date at;
        bool homeFailed;
    };
    struct Choosing;
    struct Candidates {
        // What the user, this computer or the hub itself vouch for.
        std::vector<platform::Url> list;
        // Found only by an announcement, which anyone on the network can make: tried once `list` failed.
        std::vector<platform::Url> announced;
        std::set<std::string> knownKeys;
        // Configured, or the hub installed here: where no trusted route answers with an id kept from an
        // announcement, an answer there with another id names the hub.
        std::set<std::string> vouchedKeys;
    };

    asio::awaitable<Candidates> gatherCandidates();
    std::shared_ptr<Choosing> startChoosing(const asio::any_io_executor& ex);
    asio::awaitable<RouteChoice> chooseRoute();
    asio::awaitable<std::optional<std::string>> staleHomeReason(const platform::Url& home,
                                                                std::optional<HubAbout> about,
                                                                std::vector<platform::Url> away,
                                                                std::map<std::string, std::optional<HubAbout>>& abouts);
    RouteChoice fallback(const std::vector<platform::Url>& candidates) const;
    void giveUp(const platform::Url& address, const std::string& reason, const std::optional<HubAbout>& awayAbout);
    void distrust(const platform::Url& address);
    bool trusted(const platform::Url& route) const;
    bool vouched(const platform::Url& route) const;
    // The id a hello gave over a route of the candidates' `list`, trusted before it: kept, and marked so.
    // It replaces an id kept from an announcement only when `vouchedRoute`.
    void learnOver(const std::string& id, bool vouchedRoute);
    void markWorked();
    void saveMemory();
    platform::Date now() const { return clock_.now(); }

    std::string keyed_;
    Sources sources_;
    HelloProbe probe_;
    HubSignals& signals_;
    platform::UserDefaults& store_;
    platform::Clock& clock_;
    platform::Logger log_;
    HubMemory memory_;
    std::optional<Kept> current_;
    std::shared_ptr<Choosing> choosing_;
    std::int64_t choices_ = 0;
    std::int64_t network_ = 0;
    std::optional<platform::Date> askedAt_;
    std::map<std::string, platform::Date> distrusted_;
    std::map<std::string, platform::Date> verifiedAt_;
    std::optional<platform::Date> workedAt_;
};

// The lowercased origin text of an address (the address's own text when it has no origin).
std::string addressKey(const platform::Url& url);
// Both addresses have the same origin by addressKey, or neither has one.
bool sameOrigin(const platform::Url& a, const platform::Url& b);

}  // namespace velto::kit
