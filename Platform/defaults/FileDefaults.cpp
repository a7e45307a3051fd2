#include "Platform/defaults/FileDefaults.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/log/Logger.h"

namespace velto::platform {

namespace fs = std::filesystem;

namespace {

const Logger& log() {
    static const Logger logger("VeltoKit", "UserDefaults");
    return logger;
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The domain's advisory lock, held for one change; another process changing the same domain waits.
// Without a lock file (a folder that can't be written) the change goes ahead and fails on its own.
class DomainLock {
public:
    explicit DomainLock(const fs::path& file) {
        fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~DomainLock() {
        if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
    }
    DomainLock(const DomainLock&) = delete;
    DomainLock& operator=(const DomainLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace

bool FileDefaults::Stamp::operator==(const Stamp& o) const {
    return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
           sameTime(modified, o.modified) && sameTime(changed, o.changed);
}

FileDefaults::Stamp FileDefaults::stampOf(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return Stamp{.exists = errno != ENOENT && errno != ENOTDIR};
    return Stamp{.exists = true,
                 .device = st.st_dev,
                 .inode = st.st_ino,
                 .size = st.st_size,
                 .modified = st.st_mtim,
                 .changed = st.st_ctim};
}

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

struct FileDefaults::Values : std::map<std::string, nlohmann::json, std::less<>> {};
struct FileDefaults::Pending : std::map<std::string, std::optional<nlohmann::json>, std::less<>> {};

FileDefaults::FileDefaults(std::string domain, fs::path folder)
    : domain_(std::move(domain)),
      file_(folder / (domain_ + ".json")),
      lockFile_(std::move(folder) / ("." + domain_ + ".json.lock")),
      values_(std::make_unique<Values>()),
      pending_(std::make_unique<Pending>()) {
    MutexLock lock(mutex_);
    refreshLocked(true);
}

FileDefaults::~FileDefaults() = default;

void FileDefaults::refreshLocked(bool always) const {
    Stamp now = stampOf(file_);
    if (!always && now == read_) return;
    const bool moved = !(now == read_);
    read_ = now;
    values_->clear();
    keepAside_ = false;
    if (now.exists) {
        auto text = readFile(file_);
        std::optional<nlohmann::json> parsed;
        if (text) parsed = json::parseForChange(*text);
        if (!text || !parsed || !parsed->is_object()) {
            // Told once per version of the file; it stays on disk as it is until the next change, which
            // keeps it aside first.
            if (moved) {
                if (!text) {
                    log().error("The defaults of %{public}s couldn't be read, so they start empty", domain_);
                } else {
                    log().error("The defaults of %{public}s aren't a JSON object, so they start empty", domain_);
                }
            }
            keepAside_ = true;
        } else {
            for (auto& [key, value] : parsed->items()) values_->emplace(key, std::move(value));
        }
    }
    for (const auto& [key, value] : *pending_) {
        if (value) {
            values_->insert_or_assign(key, *value);
        } else if (auto it = values_->find(key); it != values_->end()) {
            values_->erase(it);
        }
    }
}

std::optional<nlohmann::json> FileDefaults::get(std::string_view key) const {
    MutexLock lock(mutex_);
    refreshLocked(false);
    auto it = values_->find(key);
    if (it == values_->end()) return std::nullopt;
    return it->second;
}

bool FileDefaults::set(std::string_view key, nlohmann::json value) {
    MutexLock lock(mutex_);
    return changeLocked(std::string(key), std::move(value));
}

bool FileDefaults::remove(std::string_view key) {
    MutexLock lock(mutex_);
    refreshLocked(false);
    if (!values_->contains(key) && !pending_->contains(key)) return true;
    return changeLocked(std::string(key), std::nullopt);
}

std::vector<std::string> FileDefaults::keys() const {
    MutexLock lock(mutex_);
    refreshLocked(false);
    std::vector<std::string> out;
    for (const auto& [key, value] : *values_) out.push_back(key);
    return out;
}

bool FileDefaults::changeLocked(std::string key, std::optional<nlohmann::json> value) {
    pending_->insert_or_assign(std::move(key), std::move(value));
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    DomainLock domainLock(lockFile_);
    // The file as another process may have left it just now; the stamp alone can miss a quick rewrite.
    refreshLocked(true);
    if (!saveLocked()) return false;
    pending_->clear();
    read_ = stampOf(file_);
    return true;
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
    for (const auto& [key, value] : *values_) object[key] = value;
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
