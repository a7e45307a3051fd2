/*
 * Works out which folders and files the hub uses and reads the port and key kept there. `here`
 * chooses between two layouts: `under`, with everything below one root, and `standard`, with
 * places spread over the home folder. Whether `root` is set tells them apart afterwards, so the
 * install file, the key file and the setup arguments exist only for a rooted layout. Folder texts
 * end in a slash, which lets paths be built by plain appending.
 */
#include "VeltoKit/foundation/VeltoPlaces.h"

#include <sys/stat.h>

#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/foundation/HubKeyPrefix.h"

namespace velto::kit {

namespace {

std::string join(const std::string& folder, const std::string& rel) { return folderText(folder) + rel; }

}  // namespace

// Adds a slash only where none stands at the end; an empty path becomes "/".
std::string folderText(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// The root and the share are the same folder here.
VeltoPlaces VeltoPlaces::under(const std::string& root) {
    std::string r = folderText(root);
    return VeltoPlaces{r, r, r + "run/connect/", r + "config/settings.json"};
}

VeltoPlaces VeltoPlaces::standard(const std::string& home) {
    std::string h = folderText(home);
    return VeltoPlaces{std::nullopt, h + ".local/share/velto/", h + "Library/Application Support/Velto/Connect/",
                       h + ".config/velto/settings.json"};
}

// The first rule that fits wins: the environment variable, an install file in the usual root, a
// trace of the standard layout, and last the usual root again.
VeltoPlaces VeltoPlaces::here(const std::string& home, const platform::Environment& environment,
                              const std::function<bool(const std::string&)>& exists) {
    std::string value;
    // A value that is not UTF-8, or is blank after trimming, counts as not set.
    if (auto it = environment.find(rootVariable); it != environment.end() && platform::isValidUtf8(it->second))
        value = std::string(platform::trimBlanks(it->second));
    if (!value.empty()) {
        std::string root;
        // With home "/home/me", "~/data" and "data" both give "/home/me/data/"; a relative value
        // starts from the home folder, not the working folder.
        if (value == "~") {
            root = home;
        } else if (value.starts_with("~/")) {
            std::string rest = value.substr(2);
            root = rest.empty() ? home : join(home, rest);
        } else if (value.front() == '/') {
            root = value;
        } else {
            root = join(home, value);
        }
        return under(root);
    }
    VeltoPlaces inRoot = under(join(home, usualRoot));
    // `under` has set the root, so `install()` holds a value here.
    if (exists(*inRoot.install())) return inRoot;

    VeltoPlaces std = standard(home);
    std::string shareMarker = std.share;
    shareMarker.pop_back();
    // One existing marker is enough. The settings file lies outside the share folder, so it can
    // reveal this layout alone.
    for (const std::string& marker : {shareMarker, std.share + "app/hub.mjs", std.share + "helper/chat-helper.mjs",
                                      std.hubSetupUnfinished(), std.movedAway(), std.settings}) {
        if (exists(marker)) return std;
    }
    // Nothing found on disk: the usual root is the default.
    return inRoot;
}

VeltoPlaces VeltoPlaces::here() {
    auto env = platform::processEnvironment();
    return here(platform::homeFolder(env).string(), env, [](const std::string& p) {
        // stat follows links, so a link to a missing target counts as absent, as does a path that
        // can't be examined.
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0;
    });
}

std::filesystem::path connectFolder(const platform::Environment& environment) {
    // Answered before the home folder is looked up, and without the UTF-8 check or trimming the
    // root variable gets.
    if (auto it = environment.find("VELTO_CONNECT_DIR"); it != environment.end()) return it->second;
    const std::string home = platform::homeFolder(environment).string();
    auto places = VeltoPlaces::here(home, environment, [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    });
    return places.connect;
}

std::optional<std::string> VeltoPlaces::install() const {
    if (!root) return std::nullopt;
    return *root + "install.json";
}

std::optional<std::string> VeltoPlaces::appKey() const {
    if (!root) return std::nullopt;
    return *root + "keys/app";
}

std::vector<std::string> VeltoPlaces::setupArguments() const {
    if (!root) return {};
    // "/data/velto/" is passed as "/data/velto"; the size test keeps a root of "/" from becoming
    // empty.
    std::string r = *root;
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    return {"--root", r};
}

std::optional<int64_t> VeltoPlaces::installPort() const {
    auto path = install();
    if (!path) return std::nullopt;
    auto bytes = platform::readFile(*path, 1 << 20);
    if (!bytes) return std::nullopt;
    auto port = platform::json::decodeWith<std::optional<int64_t>>(*bytes, [](const platform::json::Val& v) -> std::optional<int64_t> {
        if (!v.isObject()) return std::nullopt;
        auto p = v.object().find("port");
        if (!p || !p->isNumber()) return std::nullopt;
        return p->integer();
    });
    // Two layers become one: a failed decode and a file without a numeric port both give none.
    return port ? *port : std::nullopt;
}

std::optional<std::string> VeltoPlaces::appKeyFromFile() const {
    auto path = appKey();
    if (!path) return std::nullopt;
    auto bytes = platform::readFile(*path, 64 << 10);
    if (!bytes || !platform::isValidUtf8(*bytes)) return std::nullopt;
    // White space and line ends at both ends.
    std::string key(platform::trimAscii(*bytes, platform::asciiWhitespace));
    // Checked after trimming, so a line end around the key does no harm; text without the prefix
    // is not taken for a key.
    if (!key.starts_with(hubKeyPrefix)) return std::nullopt;
    return key;
}

}  // namespace velto::kit
