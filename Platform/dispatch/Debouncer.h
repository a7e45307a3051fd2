#pragma once
// Collapses a burst of pokes into one call after a quiet time.

#include <functional>

#include "Platform/dispatch/Clock.h"

namespace velto::platform {

// Main loop only.
class Debouncer {
public:
    Debouncer(Clock& clock, Duration quiet, std::function<void()> action);

    // (Re)arms: the action runs once `quiet` has passed with no further poke.
    void poke();
    // Drops a pending call.
    void cancel() { timer_.cancel(); }
    bool pending() const { return timer_.holds(); }

private:
    Clock& clock_;
    Duration quiet_;
    std::function<void()> action_;
    TimerHandle timer_;
};

}  // namespace velto::platform
