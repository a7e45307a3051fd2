#pragma once
// All timing goes through a Clock so that tests can move time by hand.

#include <asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "Platform/dispatch/WeakPtr.h"
#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/ThreadAnnotations.h"

namespace asio {
class io_context;
}

namespace velto::platform {

class MainLoop;

// A pending timer callback. Cancels it on destruction unless released.
// Use it on the main loop only.
class [[nodiscard]] TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    ~TimerHandle() { cancel(); }
    TimerHandle(TimerHandle&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    TimerHandle& operator=(TimerHandle&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    TimerHandle(const TimerHandle&) = delete;
    TimerHandle& operator=(const TimerHandle&) = delete;

    // The callback will not run (harmless after it ran).
    void cancel() {
        if (auto c = std::exchange(cancel_, nullptr)) c();
    }
    // The timer keeps going without this handle.
    void release() { cancel_ = nullptr; }
    // Holds a timer that it would cancel.
    bool holds() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

class Clock {
public:
    virtual ~Clock() = default;

    // Wall time; may jump when the user or the network changes it.
    virtual Date now() const = 0;
    // Time since boot, counting while the machine sleeps; never goes back.
    virtual Duration uptime() const = 0;
    // Runs `callback` on the main loop once `delay` has passed.
    virtual TimerHandle after(Duration delay, std::function<void()> callback) = 0;
    // Runs `callback` once `delay` has passed off the main loop, which needn't run meanwhile: for the
    // last steps of a process whose loop may have stopped. Never once the process's exit has begun, and
    // exit waits for one under way. The callback holds only what it owns.
    virtual void afterOffLoop(Duration delay, std::function<void()> callback) = 0;

    // In a task on the main loop: true once `delay` has passed, false as soon as the task is cancelled.
    asio::awaitable<bool> sleep(Duration delay);
};

// A real-time timer on `context` (what SystemClock's timers are): `callback` runs there once `delay` has passed.
// For work that keeps time on a loop it was handed without a clock.
TimerHandle timerOn(asio::io_context& context, Duration delay, std::function<void()> callback);

// Time since boot, counting while the machine sleeps (CLOCK_BOOTTIME): the same in every process, for a
// moment that another process must read.
Duration timeSinceBoot();

// Real time: the system wall clock, CLOCK_BOOTTIME, and Asio timers on the main loop.
// Timers here run on CLOCK_MONOTONIC, which pauses while the machine sleeps.
class SystemClock final : public Clock {
public:
    explicit SystemClock(MainLoop& loop) : loop_(loop) {}
    Date now() const override;
    Duration uptime() const override;
    TimerHandle after(Duration delay, std::function<void()> callback) override;
    // On the threads of postUnjoinedAfter.
    void afterOffLoop(Duration delay, std::function<void()> callback) override;

private:
    MainLoop& loop_;
};

// Virtual time for tests. Use from the thread that drives the loop, never from inside a loop handler.
class ManualClock final : public Clock {
public:
    ManualClock(MainLoop& loop, Date start, Duration uptimeAtStart = Duration(1000));

    Date now() const override;
    Duration uptime() const override;
    TimerHandle after(Duration delay, std::function<void()> callback) override;
    // Run by advance() itself when due, not on the loop.
    void afterOffLoop(Duration delay, std::function<void()> callback) override;

    // Moves wall time and uptime forward, running every timer that falls due, in time order (ties in the
    // order they were set), each on the main loop with the loop run until idle before and after, so a
    // task woken by one timer can set the next within the same advance.
    void advance(Duration by);
    // Moves only the wall clock (the user changed the time); timers are unaffected.
    void setNow(Date date);
    // Timers set and not yet run or cancelled.
    std::size_t pendingTimers() const;

private:
    struct Key {
        Duration due;
        std::uint64_t order;
        auto operator<=>(const Key&) const = default;
    };

    MainLoop& loop_;
    mutable Mutex mutex_;
    Date wall_ GUARDED_BY(mutex_);
    Duration uptime_ GUARDED_BY(mutex_);
    std::uint64_t nextOrder_ GUARDED_BY(mutex_) = 0;
    struct Timer {
        std::function<void()> callback;
        bool offLoop = false;
    };
    Key keyAfter(Duration delay) REQUIRES(mutex_);

    std::map<Key, Timer> timers_ GUARDED_BY(mutex_);
    // Handles may outlive the clock; they check it is still there before touching it.
    WeakPtrFactory<ManualClock> weak_{this};
};

}  // namespace velto::platform
