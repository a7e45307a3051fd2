#pragma once
// A coroutine running on the main loop, with a handle that can cancel it.

#include <asio/awaitable.hpp>
#include <asio/cancellation_signal.hpp>

#include <atomic>
#include <memory>

namespace velto::platform {

class MainLoop;

class [[nodiscard]] Task {
public:
    Task() = default;
    // Cancels the task unless it was detached.
    ~Task();
    Task(Task&& other) noexcept = default;
    Task& operator=(Task&& other) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // Emits terminal cancellation on the loop: a pending Clock::sleep returns false, and a later
    // co_await of an awaitable ends the task. Callable from any thread; harmless once done.
    void cancel();
    // True once the coroutine has finished (normally, by cancellation or by an exception).
    bool done() const;
    // The task goes on without this handle and is no longer cancelled by it.
    void detach();
    // A handle that refers to a task.
    bool valid() const { return static_cast<bool>(state_); }

    struct State;

private:
    friend Task spawn(MainLoop& loop, asio::awaitable<void> work);
    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

struct Task::State {
    MainLoop* loop = nullptr;
    asio::cancellation_signal signal;
    std::atomic<bool> finished{false};
};

namespace detail {
// `work`, first run when the loop next runs handlers: spawning on the loop's own thread would otherwise
// run it before the starter returns, so a body that ends at once could end before its handle is kept.
asio::awaitable<void> nextTurn(asio::awaitable<void> work);
}  // namespace detail

// Starts `work` on the main loop (it first runs when the loop next runs handlers). Handles must be
// dropped or detached before the loop goes away.
// An exception other than cancellation thrown by the task comes out of the loop's run call.
Task spawn(MainLoop& loop, asio::awaitable<void> work);

}  // namespace velto::platform
