#pragma once
// Defaults held in memory only, for tests. Any thread: guarded by its mutex.

#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Platform/defaults/UserDefaults.h"

namespace velto::platform {

class MemoryDefaults final : public UserDefaults {
public:
    MemoryDefaults() = default;
    explicit MemoryDefaults(nlohmann::json initial);

    std::optional<nlohmann::json> get(std::string_view key) const override;
    bool set(std::string_view key, nlohmann::json value) override;
    bool remove(std::string_view key) override;
    std::vector<std::string> keys() const override;

private:
    mutable std::mutex mutex_;
    std::map<std::string, nlohmann::json, std::less<>> values_;
};

}  // namespace velto::platform
