#pragma once
// The last event id of the hub's event stream, shared by every copy of a client. Any thread: guarded by its mutex.

#include <mutex>
#include <optional>
#include <string>

namespace velto::kit {

class StreamCursor {
public:
    std::optional<std::string> stored() const {
        std::lock_guard g(lock_);
        return stored_;
    }
    void store(std::string id) {
        std::lock_guard g(lock_);
        stored_ = std::move(id);
    }

private:
    mutable std::mutex lock_;
    std::optional<std::string> stored_;
};

}  // namespace velto::kit
