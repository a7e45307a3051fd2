#include "Platform/dispatch/Task.h"

#include <asio.hpp>

#include "Platform/dispatch/MainLoop.h"

namespace velto::platform {

Task::~Task() { cancel(); }

Task& Task::operator=(Task&& other) noexcept {
    if (this != &other) {
        cancel();
        state_ = std::move(other.state_);
    }
    return *this;
}

void Task::cancel() {
    if (!state_ || state_->finished.load()) return;
    // The signal is not thread-safe, and emitting it resumes coroutines: always from the loop.
    state_->loop->post([state = state_] {
        if (!state->finished.load()) state->signal.emit(asio::cancellation_type::terminal);
    });
}

bool Task::done() const { return state_ && state_->finished.load(); }

void Task::detach() { state_.reset(); }

asio::awaitable<void> detail::nextTurn(asio::awaitable<void> work) {
    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
    co_await std::move(work);
}

Task spawn(MainLoop& loop, asio::awaitable<void> work) {
    // Off the loop's thread the spawn is posted anyway, and a cancel posted after it finds the body
    // started; on it, only the body's start waits for the next turn.
    if (loop.context().get_executor().running_in_this_thread()) work = detail::nextTurn(std::move(work));
    auto state = std::make_shared<Task::State>();
    state->loop = &loop;
    asio::co_spawn(loop.context(), std::move(work),
                   asio::bind_cancellation_slot(state->signal.slot(), [state](std::exception_ptr failure) {
                       state->finished.store(true);
                       if (!failure) return;
                       try {
                           std::rethrow_exception(failure);
                       } catch (const asio::system_error& e) {
                           // How a cancelled task usually ends: its next co_await after the cancel throws.
                           if (e.code() != asio::error::operation_aborted) throw;
                       }
                   }));
    return Task(std::move(state));
}

}  // namespace velto::platform
