#pragma once
// Defaults held in memory only, for tests. Any thread: guarded by its mutex.

#include <memory>

#include "Platform/defaults/UserDefaults.h"
#include "Platform/foundation/ThreadAnnotations.h"

namespace velto::platform {

class MemoryDefaults final : public UserDefaults {
public:
    MemoryDefaults();
    explicit MemoryDefaults(nlohmann::json initial);
    ~MemoryDefaults() override;

    std::optional<nlohmann::json> get(std::string_view key) const override;
    bool set(std::string_view key, nlohmann::json value) override;
    bool remove(std::string_view key) override;
    std::vector<std::string> keys() const override;

private:
    mutable Mutex mutex_;
    // Kept in the .cpp so includers don't compile the JSON library.
    struct Values;
    std::unique_ptr<Values> values_ GUARDED_BY(mutex_);
};

}  // namespace velto::platform
