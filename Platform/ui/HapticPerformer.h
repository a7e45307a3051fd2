#pragma once
// The system's haptic feedback performer. There is no haptic hardware here: the default performer
// counts the alignment requests and keeps the last one's time, nothing more; tests give their own.
// Any thread: each performer here is guarded by its mutex.

#include <cstddef>
#include <optional>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/ThreadAnnotations.h"

namespace velto::ui {

class HapticPerformer {
public:
    virtual ~HapticPerformer() = default;
    // The alignment pattern, performed at once rather than at the next drawing; `at` is the caller's
    // uptime.
    virtual void performAlignment(platform::Duration at) = 0;

    // The process's default performer.
    static HapticPerformer& standard();
};

// Keeps every request it is given; for tests.
class RecordingHapticPerformer final : public HapticPerformer {
public:
    void performAlignment(platform::Duration at) override {
        platform::MutexLock lock(mutex_);
        requests_.push_back(at);
    }
    std::vector<platform::Duration> requests() const {
        platform::MutexLock lock(mutex_);
        return requests_;
    }

private:
    mutable platform::Mutex mutex_;
    std::vector<platform::Duration> requests_ GUARDED_BY(mutex_);
};

// Keeps only how many requests it was given and the last one's time, however long the process runs.
class CountingHapticPerformer final : public HapticPerformer {
public:
    void performAlignment(platform::Duration at) override {
        platform::MutexLock lock(mutex_);
        ++performed_;
        last_ = at;
    }
    std::size_t performed() const {
        platform::MutexLock lock(mutex_);
        return performed_;
    }
    std::optional<platform::Duration> last() const {
        platform::MutexLock lock(mutex_);
        return last_;
    }

private:
    mutable platform::Mutex mutex_;
    std::size_t performed_ GUARDED_BY(mutex_) = 0;
    std::optional<platform::Duration> last_ GUARDED_BY(mutex_);
};

inline HapticPerformer& HapticPerformer::standard() {
    static CountingHapticPerformer performer;
    return performer;
}

}  // namespace velto::ui
