#pragma once
// The system's haptic feedback performer. There is no haptic hardware here: the default performer
// records each alignment request and does nothing else; tests give their own.

#include <mutex>
#include <vector>

#include "Platform/foundation/Date.h"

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

// Keeps every request it is given.
class RecordingHapticPerformer final : public HapticPerformer {
public:
    void performAlignment(platform::Duration at) override {
        std::lock_guard lock(mutex_);
        requests_.push_back(at);
    }
    std::vector<platform::Duration> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<platform::Duration> requests_;
};

inline HapticPerformer& HapticPerformer::standard() {
    static RecordingHapticPerformer performer;
    return performer;
}

}  // namespace velto::ui
