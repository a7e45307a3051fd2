/*
 * Decides which hub the widgets talk to and with which key, and builds the client for it. The
 * saved hub and the app's own key each come from a lookup that may run the secret tool; on the
 * main loop only an answer already kept is used, elsewhere the caller waits up to waitLimit. The
 * settings address is read once per request and handed down, so key, address and routes start from
 * the same setting. Activating the app drops the remembered address and starts both lookups again.
 * Inside an extension there is no settings address, no secret tool lookup and no routes.
 */
#include "VeltoMacWidgets/BuiltInHub.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "Platform/dispatch/ChildProcess.h"
#include "Platform/foundation/BundleFacts.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/connection/HubSignals.h"
#include "VeltoKit/discovery/HubKeyShape.h"

namespace velto::widgets {
namespace {

// A missing path or a failed stat gives none. Two missing files therefore compare as unchanged,
// and a file that appears later counts as a change. The nanoseconds tell apart writes within one
// second.
std::optional<std::pair<long, long>> modified(const std::optional<std::string>& path) {
    struct stat info {};
    if (!path || ::stat(path->c_str(), &info) != 0) return std::nullopt;
    return std::pair<long, long>(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
}

// Trailing slashes are cut first, so "/A/W.appex/" counts as an extension too; the size check
// keeps a lone "/" from becoming empty.
bool inExtension(const BuiltInHubFacts& facts) {
    std::string_view path = facts.bundlePath;
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path.ends_with(".appex");
}

// Seen from the real user's home inside an extension (its own home is the sandbox's).
kit::VeltoPlaces placesOf(const BuiltInHubFacts& facts) {
    // An extension whose real home is unknown falls back on the home of the process.
    std::string home = inExtension(facts) && !facts.realUserHome.empty() ? facts.realUserHome : facts.processHome;
    return kit::VeltoPlaces::here(home, facts.environment, [](const std::string& p) {
        struct stat info {};
        return ::stat(p.c_str(), &info) == 0;
    });
}

// Answering none inside an extension is what keeps every path built on the setting away from the
// saved hub there.
std::optional<platform::Url> settingsAddressOf(const BuiltInHubFacts& facts, const platform::UserDefaults& standard) {
    if (inExtension(facts)) return std::nullopt;
    auto text = standard.getString(BuiltInHub::hubAddressKey);
    if (!text) return std::nullopt;
    return savedHubOrigin(*text);
}

// A missing key or a value that isn't a boolean counts as false.
bool infoFlag(const platform::PropertyList& info, std::string_view key) {
    const auto* value = info.find(key);
    return value && value->boolean() && *value->boolean();
}

}  // namespace

// The secret tool and the length of a wait second aren't set here and keep the defaults of
// BuiltInHubFacts.
BuiltInHubFacts BuiltInHubFacts::ofThisProcess() {
    BuiltInHubFacts facts;
    facts.bundlePath = platform::mainBundlePath().string();
    auto bundle = platform::BundleFacts::at(facts.bundlePath);
    facts.testCopy = infoFlag(bundle.info, "VeltoTestCopy");
    facts.development = infoFlag(bundle.info, "VeltoDevelopment");
    facts.environment = platform::processEnvironment();
    facts.processHome = platform::homeFolder(facts.environment).string();
    // No sandbox here gives the extension a home of its own: the user's home is the one the application
    // finds (HOME, else the password database), so both read the same Velto.
    facts.realUserHome = facts.processHome;
    return facts;
}

BuiltInHub::BuiltInHub(BuiltInHubFacts facts, std::shared_ptr<platform::UserDefaults> standard,
                       platform::MainLoop& loop, platform::Clock& clock, platform::AppActivation& activation,
                       std::shared_ptr<kit::HubDiscovery> discovery)
    : facts_(std::move(facts)),
      standard_(std::move(standard)),
      loop_(loop),
      clock_(clock),
      activation_(activation),
      discovery_(std::move(discovery)) {
    // The reads hold their own copy of the facts, so an answer that comes late finds them still there.
    auto took = [standard = standard_](double seconds) { standard->set(readSecondsKey, seconds); };
    auto reader = std::make_shared<const BuiltInHubFacts>(facts_);
    auto standardDefaults = standard_;
    // Both lookups report their seconds through took under the same key, so the read that reports
    // last sets the next waitLimit. Neither closure holds this, so a read doesn't depend on the
    // BuiltInHub still existing.
    appKeyLookup_ = std::make_shared<KeychainLookup<std::optional<std::string>>>(
        [reader] { return readAppKey(*reader); }, took);
    savedHubLookup_ = std::make_shared<KeychainLookup<SavedHubState>>(
        [reader, standardDefaults] { return readSavedHub(*reader, *standardDefaults); }, took);
}

bool BuiltInHub::insideExtension() const { return inExtension(facts_); }

kit::VeltoPlaces BuiltInHub::places() const { return placesOf(facts_); }

platform::Url BuiltInHub::localAddress() const {
    if (auto port = places().installPort())
        if (auto url = platform::Url::parse("http://127.0.0.1:" + std::to_string(*port))) return *url;
    return kit::HubClient::localAddress();
}

std::optional<platform::Url> BuiltInHub::settingsAddress() const { return settingsAddressOf(facts_, *standard_); }

std::optional<std::string> BuiltInHub::runSecretTool(const std::vector<std::string>& arguments) const {
    return secretToolAnswer(facts_, arguments);
}

// Blocks until the tool ends. A status other than 0 gives none, but a run that succeeds and prints
// nothing gives an empty string, so callers check the shape of the key themselves.
std::optional<std::string> secretToolAnswer(const BuiltInHubFacts& facts, const std::vector<std::string>& arguments) {
    // Asked for once, by a caller that needs the key before it goes on.
    platform::LaunchOptions launch{facts.secretTool, arguments, facts.environment};
    platform::RunResult run = platform::runAndWait(launch, std::string());
    if (run.status != 0) return std::nullopt;
    // Trimming drops the line break a tool may print after the key, which would otherwise become
    // part of it.
    return std::string(platform::trimWhitespace(run.output));
}

// The key file comes first and the secret store second. A development copy skips the file and asks
// for a service name of its own, which keeps its key apart from the installed app's.
std::optional<std::string> readAppKey(const BuiltInHubFacts& facts) {
    if (!facts.development)
        if (auto key = placesOf(facts).appKeyFromFile()) return key;
    // An extension has only the file to go by; past this point the tool would be run.
    if (inExtension(facts)) return std::nullopt;
    auto key = secretToolAnswer(
        facts, {"lookup", "service", facts.development ? "velto-app-dev" : "velto-app", "account", "app"});
    if (key && kit::HubKeyShape::isKey(*key)) return key;
    return std::nullopt;
}

// Three outcomes: none without a settings address, saved with an address and a well-formed key,
// broken with an address alone. The address is the account name in the secret store, so a key is
// found only for the hub it was stored under.
SavedHubState readSavedHub(const BuiltInHubFacts& facts, const platform::UserDefaults& standard) {
    auto address = settingsAddressOf(facts, standard);
    if (!address) return SavedHubState::none();
    auto key = secretToolAnswer(facts, {"lookup", "service", "Velto hub", "account", address->text()});
    if (key && kit::HubKeyShape::isKey(*key)) return SavedHubState::saved(*address, *key);
    return SavedHubState::broken(*address);
}

// Allows half as much again as the last read took, within 4 to 30: a read of 6 s gives 9, one of 1
// s gives 4, one of 25 s gives 30. The result is scaled by waitSecond.
platform::Duration BuiltInHub::waitLimit() const {
    double seconds = 4;
    if (auto last = standard_->getDouble(readSecondsKey)) seconds = std::clamp(*last * 1.5, 4.0, 30.0);
    return seconds * facts_.waitSecond;
}

// Runs on each request for the saved state, and for the local key when no file gave it, so
// starting a lookup must bear being repeated.
void BuiltInHub::startLookups() {
    savedHubLookup_->start();
    appKeyLookup_->start();
    watchActivation();
}

// Registers one observer at most, however often it is called, and none inside an extension.
void BuiltInHub::watchActivation() {
    if (insideExtension()) return;
    std::call_once(watching_, [this] {
        // The observer holds weak pointers instead of this, so it neither keeps the lookups alive
        // nor touches a BuiltInHub that is gone.
        activation_.observe([memo = std::weak_ptr<Memo>(memo_),
                             lookups = std::make_pair(std::weak_ptr(savedHubLookup_), std::weak_ptr(appKeyLookup_))] {
            if (auto held = memo.lock()) {
                platform::MutexLock lock(held->lock);
                held->kept.reset();
            }
            // The memo lock is already released here, so starting the lookups doesn't hold up a
            // thread that wants the remembered address.
            if (auto saved = lookups.first.lock()) saved->start();
            if (auto app = lookups.second.lock()) app->start();
        });
    });
}

std::shared_ptr<kit::HubRoutes> BuiltInHub::routes(const std::string& key) {
    if (insideExtension()) return nullptr;
    {
        // The lock ends with this block because the overload called below takes the same one;
        // keeping it would lock routesLock_ twice on one thread.
        platform::MutexLock lock(routesLock_);
        if (auto it = routes_.find(key); it != routes_.end()) return it->second;
    }
    return routes(key, settingsAddress());
}

// The lock is held from the search to the insertion, so two threads can't make two sets of routes
// for one key. The setting matters only when the key has no routes yet.
std::shared_ptr<kit::HubRoutes> BuiltInHub::routes(const std::string& key, const std::optional<platform::Url>& setting) {
    if (insideExtension()) return nullptr;
    platform::MutexLock lock(routesLock_);
    if (auto it = routes_.find(key); it != routes_.end()) return it->second;
    // A discovery given to the constructor is kept; the shared one is fetched only when routes are
    // first made without it.
    if (!discovery_) discovery_ = kit::HubDiscovery::shared(clock_);
    std::vector<platform::Url> configured;
    if (auto saved = savedHubAddress(setting)) configured.push_back(*saved);
    std::vector<platform::Url> guesses{localAddress()};
    // Both address lists are copied into the closures, so these routes go on answering with the
    // addresses known when they were made.
    kit::HubRoutes::Sources sources{discovery_->settlingSource(kit::HubDiscovery::widgetSettle), discovery_->nowSource(),
                                    [configured] { return configured; }, [guesses] { return guesses; }};
    // The hub installed on this Mac names its one address in its install file; an announcement on the
    // network, which anyone can make, is never that hub.
    if (configured.empty() && places().installPort()) {
        // Applies only with an install port and no saved address; with a saved hub, both discovery
        // sources stay in use.
        sources.found = []() -> asio::awaitable<std::vector<kit::FoundHub>> { co_return std::vector<kit::FoundHub>{}; };
        sources.foundNow = nullptr;
    }
    auto made = kit::HubRoutes::make(key, std::move(sources), kit::HubSignals::shared(), *standard_, clock_);
    routes_.emplace(key, made);
    return made;
}

SavedHubState BuiltInHub::savedHubState() { return savedHubState(settingsAddress()); }

SavedHubState BuiltInHub::savedHubState(const std::optional<platform::Url>& setting) {
    startLookups();
    // The main loop must not block on the secret tool, so it takes what is there or nothing; other
    // threads can afford the wait.
    auto answer = onMainLoop() ? savedHubLookup_->kept() : savedHubLookup_->wait(waitLimit());
    if (answer) return *answer;
    // Unread keeps the address, so a lookup that hasn't answered isn't mistaken for having no
    // saved hub.
    if (setting) return SavedHubState::unread(*setting);
    return SavedHubState::none();
}

std::optional<platform::Url> BuiltInHub::savedHubAddress() { return savedHubAddress(settingsAddress()); }

std::optional<platform::Url> BuiltInHub::savedHubAddress(const std::optional<platform::Url>& setting) {
    // Inside an extension there is no saved hub, and the secret store is never asked.
    if (!setting) return std::nullopt;
    return savedHubState(setting).address;
}

// The file is tried on each call, before any lookup is started; a development copy goes straight
// to the lookup.
std::optional<std::string> BuiltInHub::localKey() {
    if (!facts_.development)
        if (auto key = places().appKeyFromFile()) return key;
    startLookups();
    auto answer = onMainLoop() ? appKeyLookup_->kept() : appKeyLookup_->wait(waitLimit());
    // There are two layers of optional: no answer yet, and an answer that there is no key. Both
    // end as none.
    return answer ? *answer : std::nullopt;
}

std::optional<std::string> BuiltInHub::key() { return key(settingsAddress()); }

// The local key is used only when there is no saved hub. A broken or unread one gives none
// instead, so the local key is never paired with the saved hub's address.
std::optional<std::string> BuiltInHub::key(const std::optional<platform::Url>& setting) {
    if (!setting) return localKey();
    // One state for both questions, so the key belongs to the address it was found for.
    auto state = savedHubState(setting);
    if (!state.address) return localKey();
    if (state.kind == SavedHubState::Kind::saved) return state.key;
    return std::nullopt;
}

platform::Url BuiltInHub::address() { return address(settingsAddress()); }

platform::Url BuiltInHub::address(const std::optional<platform::Url>& setting) {
    if (auto saved = savedHubAddress(setting)) return *saved;
    return localAddress();
}

// Reuses the last address until the install file's time changes or the app is activated.
platform::Url BuiltInHub::rememberedAddress(const std::optional<platform::Url>& setting) {
    watchActivation();
    {
        platform::MutexLock lock(memo_->lock);
        if (memo_->kept && modified(memo_->kept->install) == memo_->kept->changed) return memo_->kept->url;
    }
    // Worked out without the memo lock, since it may wait for a lookup while the activation
    // observer needs that lock. Two threads may both get here; the later one's result is kept.
    platform::Url url = address(setting);
    auto install = places().install();
    Kept fresh{url, install, modified(install)};
    platform::MutexLock lock(memo_->lock);
    memo_->kept = std::move(fresh);
    return url;
}

std::shared_ptr<kit::HubClient> BuiltInHub::client() {
    const auto setting = settingsAddress();
    auto key = this->key(setting);
    // Without a key there is no client, so callers must expect null, for instance while the main
    // loop still has no answer from the lookup.
    if (!key) return nullptr;
    auto address = rememberedAddress(setting);
    return std::make_shared<kit::HubClient>(std::move(address), *key, nullptr, lookOnly(), routes(*key, setting), clock_,
                                            kit::HubSignals::shared());
}

}  // namespace velto::widgets
