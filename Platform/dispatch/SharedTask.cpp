/*
 * Runs the work behind a shared task and keeps the callers awaiting its end in a map under a
 * running id. The work's completion handler empties the map and resumes them; a caller's own
 * cancellation takes out just its entry. No lock guards the map or the flag, so all of this
 * belongs on the loop's thread.
 */
#include "Platform/dispatch/SharedTask.h"

#include <asio.hpp>

#include "Platform/dispatch/LoopReturn.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"

namespace velto::platform::detail {

namespace {

using Waiter = LoopReturn<>;

void wakeAll(SharedTaskCore& core) {
    // Set before any waiter is called, so one that asks again returns at once instead of joining a
    // finished task.
    core.finished = true;
    auto waiters = std::move(core.waiters);
    core.waiters.clear();
    for (auto& [id, w] : waiters) (*std::static_pointer_cast<Waiter>(w))();
}

}  // namespace

void SharedTaskCore::run(const std::shared_ptr<SharedTaskCore>& core, asio::awaitable<void> work) {
    // As a spawned task's: the body starts when the loop next runs handlers.
    if (core->loop.context().get_executor().running_in_this_thread()) work = nextTurn(std::move(work));
    asio::co_spawn(core->loop.context(), std::move(work),
                   asio::bind_cancellation_slot(core->signal.slot(), [core](std::exception_ptr failure) {
                       // Comes before the rethrow, which leaves this handler and would strand the
                       // waiters.
                       wakeAll(*core);
                       if (!failure) return;
                       try {
                           std::rethrow_exception(failure);
                       } catch (const asio::system_error& e) {
                           if (e.code() != asio::error::operation_aborted) throw;
                       }
                   }));
}

asio::awaitable<void> SharedTaskCore::waitFor(std::shared_ptr<SharedTaskCore> core) {
    auto state = co_await asio::this_coro::cancellation_state;
    // Once the work has finished, nothing would wake a newly added waiter.
    if (state.cancelled() != asio::cancellation_type::none || core->finished) co_return;
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [&core](auto handler) {
            // Slot and executor are read before the handler is moved into the waiter.
            auto slot = asio::get_associated_cancellation_slot(handler);
            auto executor = asio::get_associated_executor(handler, core->loop.executor());
            auto waiter = std::make_shared<Waiter>(executor, std::move(handler));
            const std::uint64_t id = core->nextWaiter++;
            core->waiters.emplace(id, waiter);
            if (slot.is_connected()) {
                // Only the core holds the waiter: the slot's hold would keep a cycle through the task.
                slot.assign([weak = std::weak_ptr<SharedTaskCore>(core), id](asio::cancellation_type) {
                    auto c = weak.lock();
                    if (!c) return;
                    auto found = c->waiters.find(id);
                    if (found == c->waiters.end()) return;
                    // Taken out of the map before the call, so that wakeAll can't run the same
                    // handler again.
                    auto w = std::static_pointer_cast<Waiter>(std::move(found->second));
                    c->waiters.erase(found);
                    (*w)();
                });
            }
        },
        asio::use_awaitable);
}

void SharedTaskCore::cancel() {
    if (finished) return;
    // Emitting resumes coroutines: never from inside the caller's own step.
    loop.post([self = shared_from_this()] {
        // Checked again, as the work may end between the post and this turn.
        if (!self->finished) self->signal.emit(asio::cancellation_type::terminal);
    });
}

}  // namespace velto::platform::detail
