#pragma once
// Which hub the widgets read: the one installed on this Mac, by its install file's port and its key file,
// or, outside an extension only, a hub the user joined elsewhere. Builds the one client the readers use.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/defaults/UserDefaults.h"
#include "Platform/dispatch/AppActivation.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/Environment.h"
#include "Platform/foundation/ThreadAnnotations.h"
#include "Platform/net/Url.h"
#include "VeltoKit/foundation/VeltoPlaces.h"
#include "VeltoKit/discovery/HubDiscovery.h"
#include "VeltoKit/hub/HubClient.h"
#include "VeltoKit/hub/HubRoutes.h"
#include "VeltoMacWidgets/KeychainLookup.h"
#include "VeltoMacWidgets/SavedHub.h"

namespace velto::widgets {

// What the host tells about this process.
struct BuiltInHubFacts {
    // The main bundle; the process runs inside an extension when this ends with ".appex".
    std::string bundlePath;
    // The information list's "VeltoTestCopy" and "VeltoDevelopment", when they are Bool true.
    bool testCopy = false;
    bool development = false;
    // The home folder of the real user id's entry (empty when there is none), and the process's own.
    std::string realUserHome;
    std::string processHome;
    platform::Environment environment;
    // The secret store's tool, run by this path.
    std::string secretTool = "/usr/bin/secret-tool";
    // How long one second of a secret wait really lasts (tests shorten it).
    platform::Duration waitSecond{1};

    static BuiltInHubFacts ofThisProcess();
};

class BuiltInHub {
public:
    static constexpr const char* readSecondsKey = "keychainReadSeconds";
    static constexpr const char* hubAddressKey = "hubAddress";

    // `standard`: the process's standard defaults. Nothing is read or started here.
    // `activation`: the application's did-become-active notice, observed outside an extension only;
    // `discovery`: the local-network browse behind the route choosers (none: the process's own).
    BuiltInHub(BuiltInHubFacts facts, std::shared_ptr<platform::UserDefaults> standard, platform::MainLoop& loop,
               platform::Clock& clock, platform::AppActivation& activation = platform::AppActivation::shared(),
               std::shared_ptr<kit::HubDiscovery> discovery = nullptr);

    bool insideExtension() const;
    bool lookOnly() const { return facts_.testCopy; }

    // Main loop. None without a key. Reads the "hubAddress" setting once, for the key, the address and
    // the route chooser alike.
    std::shared_ptr<kit::HubClient> client();
    // On the main loop it never waits, taking what the secret lookups hold so far.
    std::optional<std::string> key();
    std::optional<std::string> localKey();
    // Main loop. Always none inside an extension; outside one, the route chooser kept for the key, made
    // on first use with the saved hub's and the local hub's addresses as they are then.
    std::shared_ptr<kit::HubRoutes> routes(const std::string& key);
    platform::Url address();
    platform::Url localAddress() const;
    kit::VeltoPlaces places() const;

    SavedHubState savedHubState();
    std::optional<platform::Url> savedHubAddress();
    // The "hubAddress" setting as an origin; never inside an extension.
    std::optional<platform::Url> settingsAddress() const;
    // Starts each secret lookup that has no answer yet.
    void startLookups();
    // A wait's limit: 1.5 times the last read's seconds, 4 to 30 s.
    platform::Duration waitLimit() const;

    // The secret store's answer (trimmed) for the attributes, or none; blocks. Background only.
    std::optional<std::string> runSecretTool(const std::vector<std::string>& arguments) const;

private:
    struct Kept {
        platform::Url url;
        std::optional<std::string> install;
        std::optional<std::pair<long, long>> changed;
    };
    // The address handed out last; the activation notice clears it, through a weak hold.
    struct Memo {
        platform::Mutex lock;
        std::optional<Kept> kept GUARDED_BY(lock);
    };

    bool onMainLoop() const { return loop_.isCurrentThread(); }
    // The same as the public ones, with the setting's address as read once by the caller.
    SavedHubState savedHubState(const std::optional<platform::Url>& setting);
    std::optional<platform::Url> savedHubAddress(const std::optional<platform::Url>& setting);
    std::optional<std::string> key(const std::optional<platform::Url>& setting);
    platform::Url address(const std::optional<platform::Url>& setting);
    std::shared_ptr<kit::HubRoutes> routes(const std::string& key, const std::optional<platform::Url>& setting);
    platform::Url rememberedAddress(const std::optional<platform::Url>& setting);
    // Outside an extension, once: the activation notice forgets the address and starts the lookups
    // that have no answer yet.
    void watchActivation();

    BuiltInHubFacts facts_;
    std::shared_ptr<platform::UserDefaults> standard_;
    platform::MainLoop& loop_;
    platform::Clock& clock_;
    platform::AppActivation& activation_;
    std::shared_ptr<kit::HubDiscovery> discovery_ GUARDED_BY(routesLock_);
    std::shared_ptr<Memo> memo_ = std::make_shared<Memo>();
    std::once_flag watching_;
    platform::Mutex routesLock_;
    std::map<std::string, std::shared_ptr<kit::HubRoutes>> routes_ GUARDED_BY(routesLock_);
    std::shared_ptr<KeychainLookup<std::optional<std::string>>> appKeyLookup_;
    std::shared_ptr<KeychainLookup<SavedHubState>> savedHubLookup_;
};

// The reads behind the two lookups, blocking: the app key (the key file, then outside an extension the
// secret store), and the saved hub's key.
std::optional<std::string> readAppKey(const BuiltInHubFacts& facts);
SavedHubState readSavedHub(const BuiltInHubFacts& facts, const platform::UserDefaults& standard);
std::optional<std::string> secretToolAnswer(const BuiltInHubFacts& facts, const std::vector<std::string>& arguments);

}  // namespace velto::widgets
