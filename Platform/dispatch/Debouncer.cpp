/*
 * Each poke stores a new timer handle, which cancels the previous timer, so only the latest runs
 * the action.
 */
#include "Platform/dispatch/Debouncer.h"

namespace velto::platform {

Debouncer::Debouncer(Clock& clock, Duration quiet, std::function<void()> action)
    : clock_(clock), quiet_(quiet), action_(std::move(action)) {}

void Debouncer::poke() {
    timer_ = clock_.after(quiet_, [this] {
        timer_.release();
        action_();
    });
}

}  // namespace velto::platform
