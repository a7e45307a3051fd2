#include "Platform/defaults/FileDefaults.h"

#include "Platform/foundation/AtomicFile.h"
#include "Platform/log/Logger.h"

namespace velto::platform {

namespace fs = std::filesystem;

namespace {

const Logger& log() {
    static const Logger logger("VeltoKit", "UserDefaults");
    return logger;
}

}  // namespace

fs::path FileDefaults::defaultFolder() { return defaultFolder(processEnvironment()); }

fs::path FileDefaults::defaultFolder(const Environment& env) {
    fs::path config;
    if (auto it = env.find("XDG_CONFIG_HOME"); it != env.end() && fs::path(it->second).is_absolute()) {
        config = it->second;
    } else {
        config = homeFolder(env) / ".config";
    }
    return config / "velto" / "defaults";
}

FileDefaults::FileDefaults(std::string domain, fs::path folder)
    : domain_(std::move(domain)), file_(std::move(folder) / (domain_ + ".json")) {
    std::error_code ec;
    bool exists = fs::exists(file_, ec);
    auto text = readFile(file_);
    if (!text) {
        if (exists) {
            log().error("The defaults of %{public}s couldn't be read, so they start empty", domain_);
            keepAside_ = true;
        }
        return;
    }
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        // Left on disk as it is until the next change, which keeps it aside first.
        log().error("The defaults of %{public}s aren't a JSON object, so they start empty", domain_);
        keepAside_ = true;
        return;
    }
    for (auto& [key, value] : parsed.items()) values_.emplace(key, std::move(value));
}

std::optional<nlohmann::json> FileDefaults::get(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool FileDefaults::set(std::string_view key, nlohmann::json value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), std::move(value));
    return saveLocked();
}

bool FileDefaults::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return true;
    values_.erase(it);
    return saveLocked();
}

std::vector<std::string> FileDefaults::keys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [key, value] : values_) out.push_back(key);
    return out;
}

// The file that didn't read goes under a name of its own beside it (".bad", then ".bad-2", ...), so the
// values in it can still be recovered; while it can't be moved it isn't written over either.
bool FileDefaults::keepAsideLocked() {
    std::error_code ec;
    const std::string name = file_.filename().string() + ".bad";
    for (int n = 1; n <= 100; ++n) {
        fs::path aside = file_.parent_path() / (n == 1 ? name : name + "-" + std::to_string(n));
        if (fs::symlink_status(aside, ec).type() != fs::file_type::not_found) continue;
        fs::rename(file_, aside, ec);
        if (ec) break;
        log().error("The defaults of %{public}s that didn't read were kept as %{public}s", domain_,
                    aside.filename().string());
        keepAside_ = false;
        return true;
    }
    log().error("Couldn't keep the defaults of %{public}s that didn't read aside, so they weren't replaced", domain_);
    return false;
}

bool FileDefaults::saveLocked() {
    if (keepAside_ && !keepAsideLocked()) return false;
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : values_) object[key] = value;
    // Text that isn't UTF-8 is saved with replacement characters rather than failing the whole save.
    std::string text = object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    auto saved = writeFileAtomically(file_, text, WriteOptions{.mode = 0600, .makeFolders = true});
    if (!saved) {
        log().error("Couldn't keep the defaults of %{public}s: %{public}s", domain_, saved.error().message);
        return false;
    }
    return true;
}

}  // namespace velto::platform
