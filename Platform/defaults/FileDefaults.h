#pragma once
// Defaults of one domain kept in "<domain>.json" in a folder (by default under the XDG config folder).
// Several processes may share a domain: each change is made under an advisory lock on the domain, to the
// file as it is then, touching only the keys this process changed; reads pick up what others wrote.
// Any thread: guarded by its mutex.

#include <ctime>
#include <filesystem>
#include <optional>
#include <memory>
#include <sys/types.h>

#include "Platform/defaults/UserDefaults.h"
#include "Platform/foundation/Environment.h"
#include "Platform/foundation/ThreadAnnotations.h"

namespace velto::platform {

class FileDefaults final : public UserDefaults {
public:
    // Reads the file here, and again whenever it changed on disk. A missing file is an empty domain; so
    // is a file that can't be read or is not a JSON object, which is left as it is until the next change
    // keeps it aside and writes anew.
    FileDefaults(std::string domain, std::filesystem::path folder = defaultFolder());
    ~FileDefaults() override;

    // $XDG_CONFIG_HOME (when absolute) or $HOME/.config, then "velto/defaults".
    static std::filesystem::path defaultFolder();
    static std::filesystem::path defaultFolder(const Environment& env);

    std::optional<nlohmann::json> get(std::string_view key) const override;
    // Each change replaces the file atomically.
    bool set(std::string_view key, nlohmann::json value) override;
    bool remove(std::string_view key) override;
    std::vector<std::string> keys() const override;

    const std::string& domain() const { return domain_; }
    const std::filesystem::path& file() const { return file_; }

private:
    // What identifies one version of the file on disk; a change in any of these means it was replaced.
    struct Stamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
        bool operator==(const Stamp& o) const;
    };
    static Stamp stampOf(const std::filesystem::path& file);

    // Reads the file again when its stamp moved (or always, with `always`), then lays this process's
    // unsaved changes over it.
    void refreshLocked(bool always) const REQUIRES(mutex_);
    bool changeLocked(std::string key, std::optional<nlohmann::json> value) REQUIRES(mutex_);
    bool saveLocked() REQUIRES(mutex_);
    bool keepAsideLocked() REQUIRES(mutex_);

    std::string domain_;
    std::filesystem::path file_;
    std::filesystem::path lockFile_;
    mutable Mutex mutex_;
    // Maps of keys to JSON values, kept in the .cpp so includers don't compile the JSON library.
    struct Values;
    struct Pending;
    // The file as last read, with `pending_` laid over it.
    std::unique_ptr<Values> values_ GUARDED_BY(mutex_);
    mutable Stamp read_ GUARDED_BY(mutex_);
    // Changes of this process not yet on disk (none: the key was removed); a failed save keeps them for
    // this run and the next save tries them again.
    std::unique_ptr<Pending> pending_ GUARDED_BY(mutex_);
    // The file on disk didn't read: it goes aside before the next write.
    mutable bool keepAside_ GUARDED_BY(mutex_) = false;
};

}  // namespace velto::platform
