#pragma once
// The application's own look for hubs on the local network ("_velto._tcp"), and its reading of a typed
// hub address and join code into a join request. Main loop only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/WeakPtr.h"
#include "Platform/foundation/DateValue.h"
#include "VeltoKit/discovery/ServiceBrowser.h"

namespace velto::connect {

struct HubOnNetwork {
    std::string id;
    std::string name;
    // "http://", the TXT host, ":" and the TXT port in decimal.
    std::string address;

    // From a service name and its TXT record; none when the record breaks a rule.
    static std::optional<HubOnNetwork> from(const std::string& name, const std::map<std::string, std::string>& txt);
    bool operator==(const HubOnNetwork&) const = default;
};

// Lives on the main loop; the browser's callbacks are carried there.
class HubsOnNetwork : public platform::Model {
public:
    HubsOnNetwork(platform::MainLoop& loop, kit::ServiceBrowserMaker makeBrowser);
    ~HubsOnNetwork();
    HubsOnNetwork(const HubsOnNetwork&) = delete;
    HubsOnNetwork& operator=(const HubsOnNetwork&) = delete;

    const std::vector<HubOnNetwork>& found() const { return found_; }
    bool notAllowed() const { return notAllowed_; }
    bool looking() const { return browser_ != nullptr; }

    // Starts a browse unless one runs.
    void start();
    // Ends the browse and forgets what it found.
    void stop();

private:
    void ended(const kit::ServiceBrowser* browser);

    platform::MainLoop& loop_;
    kit::ServiceBrowserMaker makeBrowser_;
    std::vector<HubOnNetwork> found_;
    bool notAllowed_ = false;
    std::shared_ptr<kit::ServiceBrowser> browser_;
    platform::WeakPtrFactory<HubsOnNetwork> weak_{this};
};

// The three texts of "join.json": "hub" (scheme, host and port), "code" and "at"; none when the typed
// address and code can't make a request.
std::optional<std::map<std::string, std::string>> joinRequest(const std::string& address, const std::string& code,
                                                              platform::Date at);
// "http" for local names, names without a dot and numeric addresses; "https" for other dotted names.
std::string guessedScheme(const std::string& host);

}  // namespace velto::connect
