/*
 * Suspends reading loops until a time passes or the application comes back. Each wait wraps its
 * completion handler in a Waiter and enlists a wake in waiters_; set(false) runs those wakes,
 * while a timer or a cancellation can get there first. Whichever comes first finishes the Waiter,
 * which removes its own entry and posts the resumption. The map and the flag have no lock, so all
 * of this belongs on the main loop.
 */
#include "VeltoKit/hub/ReadingPace.h"

#include <memory>
#include <optional>

#include <asio.hpp>

namespace velto::kit {

namespace {

bool cancelled(const asio::cancellation_state& state) { return state.cancelled() != asio::cancellation_type::none; }

// One suspended caller, resumed once: by whichever of its wakes comes first.
template <class Handler>
struct Waiter {
    // The executor is read from the stored handler, so handler has to stay declared before
    // executor.
    explicit Waiter(Handler h) : handler(std::move(h)), executor(asio::get_associated_executor(*handler)) {}

    // An empty handler marks a finished waiter, which makes every later wake do nothing.
    void finish() {
        if (!handler) return;
        auto h = std::move(*handler);
        handler.reset();
        timer.cancel();
        if (onFinish) std::exchange(onFinish, nullptr)();
        // Resumed from the loop, never from inside the code that woke it.
        asio::post(executor, [h = std::move(h)]() mutable { std::move(h)(); });
    }

    std::optional<Handler> handler;
    asio::associated_executor_t<Handler> executor;
    platform::TimerHandle timer;
    std::function<void()> onFinish;
};

}  // namespace

ReadingPace& ReadingPace::shared() {
    // Never deleted, so it stays valid for waits that are still around while the process exits.
    static ReadingPace* one = new ReadingPace();
    return *one;
}

void ReadingPace::set(bool away) {
    if (!assign(away_, away)) return;
    // Going away wakes nobody: running sleeps go on, and nextLook holds their callers back
    // afterwards.
    if (away) return;
    // Emptied first: a wait that starts while these wake waits for the following come-back.
    auto taken = std::exchange(waiters_, {});
    // Each wake calls dropWaiter, which erases from waiters_ and not from the map being walked
    // here.
    for (auto& [id, wake] : taken) wake();
}

std::uint64_t ReadingPace::enlist(std::function<void()> wake) {
    auto id = nextWaiter_++;
    waiters_.emplace(id, std::move(wake));
    return id;
}

void ReadingPace::dropWaiter(std::uint64_t id) { waiters_.erase(id); }

asio::awaitable<void> ReadingPace::untilBack() {
    if (away_) co_await nextComeBack();
}

asio::awaitable<void> ReadingPace::nextComeBack() {
    // A cancellation that has already been delivered would not reach a slot assigned later, so it
    // is checked before registering.
    if (cancelled(co_await asio::this_coro::cancellation_state)) co_return;
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [this](auto handler) {
            using Handler = decltype(handler);
            // Taken before the handler is moved into the waiter.
            auto slot = asio::get_associated_cancellation_slot(handler);
            auto waiter = std::make_shared<Waiter<Handler>>(std::move(handler));
            auto id = enlist([waiter] { waiter->finish(); });
            waiter->onFinish = [this, id] { dropWaiter(id); };
            if (slot.is_connected()) {
                // The weak pointer keeps the slot from extending the waiter's life; the wake in
                // waiters_ owns it until it finishes.
                slot.assign([weak = std::weak_ptr(waiter), executor = waiter->executor](asio::cancellation_type) {
                    asio::post(executor, [weak] {
                        if (auto w = weak.lock()) w->finish();
                    });
                });
            }
        },
        asio::use_awaitable);
}

asio::awaitable<void> ReadingPace::firstOf(platform::Duration sleep, platform::Clock& clock) {
    if (cancelled(co_await asio::this_coro::cancellation_state)) co_return;
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [this, sleep, &clock](auto handler) {
            using Handler = decltype(handler);
            auto slot = asio::get_associated_cancellation_slot(handler);
            auto waiter = std::make_shared<Waiter<Handler>>(std::move(handler));
            // The timer and the enlisted wake share the waiter; if the come-back wins, finish
            // cancels the timer.
            waiter->timer = clock.after(sleep, [waiter] { waiter->finish(); });
            auto id = enlist([waiter] { waiter->finish(); });
            waiter->onFinish = [this, id] { dropWaiter(id); };
            if (slot.is_connected()) {
                slot.assign([weak = std::weak_ptr(waiter), executor = waiter->executor](asio::cancellation_type) {
                    asio::post(executor, [weak] {
                        if (auto w = weak.lock()) w->finish();
                    });
                });
            }
        },
        asio::use_awaitable);
}

// With 5 s to wait, a come-back at 3 s ends the wait at 3 s. If the application goes away at 3 s
// and returns at 20 s, the sleep ends at 5 s and untilBack holds the caller until 20 s.
asio::awaitable<void> ReadingPace::nextLook(platform::Duration after, platform::Clock& clock) {
    co_await firstOf(after, clock);
    co_await untilBack();
}

}  // namespace velto::kit
