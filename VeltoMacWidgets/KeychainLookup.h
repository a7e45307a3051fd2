#pragma once
// One blocking secret lookup run on one of the process's shared threads, at most once per process: the first answer is
// kept for good. Callers off the main loop may wait for it with a limit; once a wait has run out, later
// callers take what is kept without waiting. Any thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "Platform/dispatch/ExitGate.h"
#include "Platform/dispatch/Unjoined.h"
#include "Platform/foundation/DateValue.h"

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
        std::lock_guard lock(state_->lock);
        startLocked(state_);
    }
    // The first answer; none while unknown.
    std::optional<T> kept() const {
        std::lock_guard lock(state_->lock);
        return state_->kept;
    }
    // The answer of the newest finished read.
    std::optional<T> latest() const {
        std::lock_guard lock(state_->lock);
        return state_->latest;
    }
    bool gaveUp() const {
        std::lock_guard lock(state_->lock);
        return state_->gaveUp;
    }
    // Never on the main loop: the kept answer, waiting up to `limit` for a read to bring one.
    std::optional<T> wait(platform::Duration limit) {
        std::unique_lock lock(state_->lock);
        if (state_->kept) return state_->kept;
        startLocked(state_);
        if (!state_->gaveUp &&
            !state_->done.wait_for(lock, limit, [&] { return state_->kept.has_value(); }))
            state_->gaveUp = true;
        return state_->kept;
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable done;
        std::function<T()> read;
        std::function<void(double)> took;
        std::optional<T> kept;
        std::optional<T> latest;
        bool running = false;
        bool gaveUp = false;
    };

    static void startLocked(const std::shared_ptr<State>& state) {
        if (state->kept || state->running) return;
        state->running = true;
        platform::ExitGate::shared();
        // The work holds the state, so a late answer still lands after every caller has gone. It reads
        // under a pass of the exit gate: the process's exit waits for it (the secret tool's run ends at
        // once then) rather than destroying what the read uses under it.
        platform::postUnjoined([state] {
            auto pass = platform::ExitGate::shared().enter();
            if (!pass) {
                std::lock_guard lock(state->lock);
                state->running = false;
                return;
            }
            const auto began = std::chrono::steady_clock::now();
            T answer = state->read();
            state->took(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
            std::lock_guard lock(state->lock);
            state->latest = answer;
            if (!state->kept) state->kept = std::move(answer);
            state->running = false;
            state->done.notify_all();
        });
    }

    std::shared_ptr<State> state_;
};

}  // namespace velto::widgets
