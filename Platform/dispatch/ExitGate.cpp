/*
 * Counts passes in flight and, at exit, refuses new ones. Both enter methods raise the count under
 * the lock, a Pass's destructor lowers it, and close(), run through atexit, sets the flag, signals
 * the eventfd and then waits on the count.
 */
#include "Platform/dispatch/ExitGate.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>

#include "Platform/foundation/ThreadAnnotations.h"
#include "Platform/foundation/Utf8.h"

namespace velto::platform {

namespace {
// Passes this thread holds: an exit called under one doesn't wait for itself.
thread_local int heldHere = 0;
}  // namespace

struct ExitGate::State {
    Mutex lock;
    std::condition_variable left;
    int inFlight GUARDED_BY(lock) = 0;
    bool closed GUARDED_BY(lock) = false;
};

ExitGate::ExitGate() : state_(new State), signal_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ExitGate& ExitGate::shared() {
    static ExitGate* const gate = [] {
        (void)isValidUtf8("");
        auto* made = new ExitGate;
        // Exit runs these handlers and the destructors of statics in reverse order of
        // registration, so a static finished before this line outlives close().
        std::atexit([] { ExitGate::shared().close(); });
        return made;
    }();
    return *gate;
}

std::optional<ExitGate::Pass> ExitGate::enter() {
    MutexLock hold(state_->lock);
    // Tested under the same lock that close() holds to set it, so a pass is either counted before
    // close() looks or refused.
    if (state_->closed) return std::nullopt;
    ++state_->inFlight;
    ++heldHere;
    return Pass(*this, true);
}

std::optional<ExitGate::Pass> ExitGate::enterForLater() {
    MutexLock hold(state_->lock);
    if (state_->closed) return std::nullopt;
    ++state_->inFlight;
    return Pass(*this, false);
}

ExitGate::Pass::~Pass() {
    // A moved-from Pass has no gate and must not lower the count a second time.
    if (!gate_) return;
    if (here_) --heldHere;
    MutexLock hold(gate_->state_->lock);
    if (--gate_->state_->inFlight == 0) gate_->state_->left.notify_all();
}

bool ExitGate::exiting() const {
    MutexLock hold(state_->lock);
    return state_->closed;
}

void ExitGate::close() {
    MutexLock hold(state_->lock);
    state_->closed = true;
    if (signal_ >= 0) {
        const std::uint64_t one = 1;
        (void)!::write(signal_, &one, sizeof one);
    }
    const int own = heldHere;
    hold.wait(state_->left, [&]() REQUIRES(state_->lock) { return state_->inFlight <= own; });
}

}  // namespace velto::platform
