#pragma once
// One blocking secret lookup run on one of the process's shared threads, at most once per process: the first answer is
// kept for good. Callers off the main loop may wait for it with a limit; once a wait has run out, later
// callers take what is kept without waiting. Any thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "Platform/dispatch/ExitGate.h"
#include "Platform/dispatch/Unjoined.h"
#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/ThreadAnnotations.h"

namespace velto::widgets {

template <class T>
class KeychainLookup {
public:
    // `took` is told how many seconds each finished read took.
    KeychainLookup(std::function<T()> read, std::function<void(double)> took)
        : state_(std::make_shared<State>()) {
        state_->read = std::move(read);
        state_->took = std::move(took);
    }

    // Starts the read unless an answer is kept or a read runs.
    void start() {
        platform::MutexLock lock(state_->lock);
        startLocked(state_);
    }
    // The first answer; none while unknown.
    std::optional<T> kept() const {
        platform::MutexLock lock(state_->lock);
        return state_->kept;
    }
    // The answer of the newest finished read.
    std::optional<T> latest() const {
        platform::MutexLock lock(state_->lock);
        return state_->latest;
    }
    bool gaveUp() const {
        platform::MutexLock lock(state_->lock);
        return state_->gaveUp;
    }
    // Never on the main loop: the kept answer, waiting up to `limit` for a read to bring one.
    std::optional<T> wait(platform::Duration limit) {
        platform::MutexLock lock(state_->lock);
        if (state_->kept) return state_->kept;
        startLocked(state_);
        if (!state_->gaveUp &&
            !lock.waitFor(state_->done, limit, [&]() REQUIRES(state_->lock) { return state_->kept.has_value(); }))
            state_->gaveUp = true;
        return state_->kept;
    }

private:
    struct State {
        platform::Mutex lock;
        std::condition_variable done;
        std::function<T()> read;
        std::function<void(double)> took;
        std::optional<T> kept GUARDED_BY(lock);
        std::optional<T> latest GUARDED_BY(lock);
        bool running GUARDED_BY(lock) = false;
        bool gaveUp GUARDED_BY(lock) = false;
    };

    static void startLocked(const std::shared_ptr<State>& state) REQUIRES(state->lock) {
        if (state->kept || state->running) return;
        state->running = true;
        platform::ExitGate::shared();
        // The work holds the state, so a late answer still lands after every caller has gone. It reads
        // under a pass of the exit gate: the process's exit waits for it (the secret tool's run ends at
        // once then) rather than destroying what the read uses under it.
        platform::postUnjoined([state] {
            auto pass = platform::ExitGate::shared().enter();
            if (!pass) {
                platform::MutexLock lock(state->lock);
                state->running = false;
                return;
            }
            const auto began = std::chrono::steady_clock::now();
            T answer = state->read();
            state->took(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
            platform::MutexLock lock(state->lock);
            state->latest = answer;
            if (!state->kept) state->kept = std::move(answer);
            state->running = false;
            state->done.notify_all();
        });
    }

    std::shared_ptr<State> state_;
};

}  // namespace velto::widgets
