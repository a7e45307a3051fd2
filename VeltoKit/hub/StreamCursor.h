#pragma once
// The last event id of the hub's event stream, shared by every copy of a client. Any thread: guarded by its mutex.

#include <optional>
#include <string>

#include "Platform/foundation/ThreadAnnotations.h"

namespace velto::kit {

class StreamCursor {
public:
    std::optional<std::string> stored() const {
        platform::MutexLock g(lock_);
        return stored_;
    }
    void store(std::string id) {
        platform::MutexLock g(lock_);
        stored_ = std::move(id);
    }

private:
    mutable platform::Mutex lock_;
    std::optional<std::string> stored_ GUARDED_BY(lock_);
};

}  // namespace velto::kit
