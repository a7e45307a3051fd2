#pragma once
// A task on the main loop whose one result several callers await: a load that a second screen joins,
// the save that the next save waits for, a sender that settling waits for. Copies of the handle share
// the task; dropping them does not stop it (its body holds its owner weakly and ends by itself), only
// cancel() does. Main loop only.

#include <asio/awaitable.hpp>
#include <asio/cancellation_signal.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace velto::platform {

class MainLoop;

namespace detail {

// What a shared task keeps whatever its result type. Shared by its work, its handles and its waiters; a
// cancel posted to the loop holds it too, so that it reaches the work after the last handle went.
struct SharedTaskCore : std::enable_shared_from_this<SharedTaskCore> {
    explicit SharedTaskCore(MainLoop& loop) : loop(loop) {}
    virtual ~SharedTaskCore() = default;

    MainLoop& loop;
    asio::cancellation_signal signal;
    bool finished = false;
    std::uint64_t nextWaiter = 0;
    // Callers waiting for the end, each resumed on the loop once (or dropped with the loop).
    std::map<std::uint64_t, std::shared_ptr<void>> waiters;

    // Runs `work` on the loop; the end wakes every waiter. An exception other than cancellation comes
    // out of the loop's run call, as a spawned task's does.
    static void run(const std::shared_ptr<SharedTaskCore>& core, asio::awaitable<void> work);
    // Returns once the work has ended, or at once when the waiting task is cancelled.
    static asio::awaitable<void> waitFor(std::shared_ptr<SharedTaskCore> core);
    void cancel();
};

}  // namespace detail

template <class T>
class SharedTask {
public:
    // What a finished task gave: its value, or true for a task without one.
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    // What wait() gives: the value (true), or none (false) when the work was cancelled before it gave
    // one or the waiting task was cancelled.
    using Answer = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

    // No task.
    SharedTask() = default;

    // Starts `work` on the loop (it first runs when the loop next runs handlers).
    static SharedTask start(MainLoop& loop, asio::awaitable<T> work) {
        auto state = std::make_shared<State>(loop);
        detail::SharedTaskCore::run(state, keep(state, std::move(work)));
        return SharedTask(std::move(state));
    }

    bool valid() const { return static_cast<bool>(state_); }
    // The work has ended, with or without a value.
    bool done() const { return state_ && state_->finished; }
    // The value once the work gave one.
    const std::optional<Value>& value() const {
        static const std::optional<Value> none;
        return state_ ? state_->value : none;
    }
    // Ends the work at its next wait; every waiter then gets none. Harmless once done.
    void cancel() const {
        if (state_) state_->cancel();
    }

    // Any number of callers, each in its own task on the loop.
    asio::awaitable<Answer> wait() const {
        auto state = state_;
        if (!state) co_return Answer{};
        if (!state->finished) co_await detail::SharedTaskCore::waitFor(state);
        if constexpr (std::is_void_v<T>)
            co_return state->value.has_value();
        else
            co_return state->value;
    }

    // Both handles name the same task (or both none).
    bool operator==(const SharedTask& other) const { return state_ == other.state_; }

private:
    struct State : detail::SharedTaskCore {
        using SharedTaskCore::SharedTaskCore;
        std::optional<Value> value;
    };

    explicit SharedTask(std::shared_ptr<State> state) : state_(std::move(state)) {}

    static asio::awaitable<void> keep(std::shared_ptr<State> state, asio::awaitable<T> work) {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(work);
            state->value = true;
        } else {
            state->value.emplace(co_await std::move(work));
        }
    }

    std::shared_ptr<State> state_;
};

}  // namespace velto::platform
