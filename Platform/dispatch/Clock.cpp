#include "Platform/dispatch/Clock.h"

#include <time.h>

#include <algorithm>
#include <optional>

#include <asio.hpp>

#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/dispatch/MainLoop.h"

namespace velto::platform {

namespace {

// One sleep in flight: finished by its timer or by cancellation, whichever comes first.
template <class Handler>
struct SleepOp : std::enable_shared_from_this<SleepOp<Handler>> {
    explicit SleepOp(Handler h) : handler(std::move(h)) {}

    void finish(bool elapsed) {
        if (!handler) return;
        auto h = std::move(*handler);
        handler.reset();
        // Dropping the handle cancels the timer on cancellation and breaks the timer's hold on us.
        timer.cancel();
        std::move(h)(elapsed);
    }

    std::optional<Handler> handler;
    TimerHandle timer;
};

}  // namespace

asio::awaitable<bool> Clock::sleep(Duration delay) {
    auto state = co_await asio::this_coro::cancellation_state;
    if (state.cancelled() != asio::cancellation_type::none) co_return false;
    co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(bool)>(
        [this, delay](auto handler) {
            using Handler = decltype(handler);
            auto slot = asio::get_associated_cancellation_slot(handler);
            auto executor = asio::get_associated_executor(handler);
            auto op = std::make_shared<SleepOp<Handler>>(std::move(handler));
            op->timer = after(delay, [op] { op->finish(true); });
            if (slot.is_connected()) {
                // Finishing resumes the coroutine, which clears this slot; so not from inside the signal.
                // Only the timer owns the op: a strong hold here would make a cycle through the task.
                slot.assign([weak = std::weak_ptr(op), executor](asio::cancellation_type) {
                    if (auto op = weak.lock()) asio::post(executor, [op] { op->finish(false); });
                });
            }
        },
        asio::use_awaitable);
}

Date SystemClock::now() const { return Date::now(); }

Duration timeSinceBoot() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return Duration(static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9);
}

Duration SystemClock::uptime() const { return timeSinceBoot(); }

TimerHandle SystemClock::after(Duration delay, std::function<void()> callback) {
    return timerOn(loop_.context(), delay, std::move(callback));
}

void SystemClock::afterOffLoop(Duration delay, std::function<void()> callback) {
    postUnjoinedAfter(delay, std::move(callback));
}

TimerHandle timerOn(asio::io_context& context, Duration delay, std::function<void()> callback) {
    auto timer = std::make_shared<asio::steady_timer>(context);
    auto cancelled = std::make_shared<bool>(false);
    // Clamped so that "never" (a huge delay) doesn't overflow the timer's integer ticks.
    Duration bounded = std::clamp(delay, Duration(0), Duration(1e9));
    timer->expires_after(std::chrono::duration_cast<asio::steady_timer::duration>(bounded));
    // The wait holds the timer too, so a released handle leaves it running.
    timer->async_wait([timer, cancelled, callback = std::move(callback)](const asio::error_code& ec) {
        // A timer that expired before cancel() still delivers success, hence the flag.
        if (!ec && !*cancelled) callback();
    });
    return TimerHandle([timer, cancelled] {
        *cancelled = true;
        timer->cancel();
    });
}

ManualClock::ManualClock(MainLoop& loop, Date start, Duration uptimeAtStart)
    : loop_(loop), wall_(start), uptime_(uptimeAtStart) {}

Date ManualClock::now() const {
    MutexLock lock(mutex_);
    return wall_;
}

Duration ManualClock::uptime() const {
    MutexLock lock(mutex_);
    return uptime_;
}

ManualClock::Key ManualClock::keyAfter(Duration delay) { return Key{uptime_ + std::max(delay, Duration(0)), nextOrder_++}; }

void ManualClock::afterOffLoop(Duration delay, std::function<void()> callback) {
    MutexLock lock(mutex_);
    timers_.emplace(keyAfter(delay), Timer{std::move(callback), true});
}

TimerHandle ManualClock::after(Duration delay, std::function<void()> callback) {
    Key key;
    {
        MutexLock lock(mutex_);
        key = keyAfter(delay);
        timers_.emplace(key, Timer{std::move(callback), false});
    }
    return TimerHandle([weak = weak_.weak(), key] {
        if (ManualClock* self = weak.get()) {
            MutexLock lock(self->mutex_);
            self->timers_.erase(key);
        }
    });
}

void ManualClock::advance(Duration by) {
    loop_.runUntilIdle();
    Duration target;
    {
        MutexLock lock(mutex_);
        target = uptime_ + std::max(by, Duration(0));
    }
    for (;;) {
        Timer timer;
        {
            MutexLock lock(mutex_);
            auto first = timers_.begin();
            if (first == timers_.end() || first->first.due > target) break;
            wall_ = wall_ + (first->first.due - uptime_);
            uptime_ = std::max(uptime_, first->first.due);
            timer = std::move(first->second);
            timers_.erase(first);
        }
        if (timer.offLoop) {
            timer.callback();
            continue;
        }
        loop_.post(std::move(timer.callback));
        loop_.runUntilIdle();
    }
    {
        MutexLock lock(mutex_);
        wall_ = wall_ + (target - uptime_);
        uptime_ = target;
    }
    loop_.runUntilIdle();
}

void ManualClock::setNow(Date date) {
    MutexLock lock(mutex_);
    wall_ = date;
}

std::size_t ManualClock::pendingTimers() const {
    MutexLock lock(mutex_);
    return timers_.size();
}

}  // namespace velto::platform
