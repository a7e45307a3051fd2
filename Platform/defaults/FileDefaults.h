#pragma once
// Defaults of one domain kept in "<domain>.json" in a folder (by default under the XDG config folder).

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "Platform/defaults/UserDefaults.h"
#include "Platform/foundation/Environment.h"

namespace velto::platform {

class FileDefaults final : public UserDefaults {
public:
    // Reads the file once, here. A missing file is an empty domain; so is a file that can't be read or
    // is not a JSON object, which is left as it is until the next change keeps it aside and writes anew.
    FileDefaults(std::string domain, std::filesystem::path folder = defaultFolder());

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
    bool saveLocked();
    bool keepAsideLocked();

    std::string domain_;
    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::map<std::string, nlohmann::json, std::less<>> values_;
    // The file on disk didn't read: it goes aside before the first write.
    bool keepAside_ = false;
};

}  // namespace velto::platform
