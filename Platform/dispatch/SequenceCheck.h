#pragma once
// A check, in the debug build only, that an object is used on one thread: the first get, set or run binds
// it, and a use from another thread is reported (by default the program stops with the object's name). The
// release build keeps nothing and checks nothing. Any thread; each checker binds to the first that uses it.

#include <atomic>
#include <thread>

namespace velto::platform {

#ifdef NDEBUG
inline constexpr bool sequenceChecks = false;
#else
inline constexpr bool sequenceChecks = true;
#endif

// Where a use from the wrong thread goes; `what` names what was used.
using SequenceFault = void (*)(const char* what);

// Puts `fault` in place of the default report (which aborts), returning the one it replaces; for tests.
SequenceFault setSequenceFault(SequenceFault fault);
// Reports a use from the wrong thread through the handler in place.
void reportSequenceFault(const char* what);

class SequenceChecker {
public:
    SequenceChecker() = default;
    // A copy starts unbound: it belongs to whoever uses it first.
    SequenceChecker(const SequenceChecker&) {}
    SequenceChecker& operator=(const SequenceChecker&) { return *this; }

    void check([[maybe_unused]] const char* what) const {
#ifndef NDEBUG
        auto me = std::this_thread::get_id();
        std::thread::id expected{};
        if (bound_.compare_exchange_strong(expected, me, std::memory_order_acq_rel)) return;
        if (expected != me) reportSequenceFault(what);
#endif
    }
    // Lets the next use bind it again: for an object handed to another thread before its first use there.
    void detach() {
#ifndef NDEBUG
        bound_.store(std::thread::id{}, std::memory_order_release);
#endif
    }

private:
#ifndef NDEBUG
    mutable std::atomic<std::thread::id> bound_{};
#endif
};

}  // namespace velto::platform
