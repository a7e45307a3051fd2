#pragma once
// A few threads for blocking work (processes, disk, HTTP); a coroutine hops there and back. The one way
// off the loop: a loop's own pool for work that ends, and the shared unjoined threads (Unjoined.h) for
// work that can't be cut short.

#include <asio/any_io_executor.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>
#include <asio/prefer.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "Platform/dispatch/LoopReturn.h"
#include "Platform/dispatch/Unjoined.h"

namespace velto::platform {

class MainLoop;

class BackgroundPool {
public:
    // The threads start with the first work handed over.
    explicit BackgroundPool(MainLoop& loop, std::size_t threads = 4);
    // Waits for the work already handed over; must go before the main loop does.
    ~BackgroundPool();
    BackgroundPool(const BackgroundPool&) = delete;
    BackgroundPool& operator=(const BackgroundPool&) = delete;

    // Fire and forget, on a pool thread.
    void post(std::function<void()> work);

    // Runs `work` on a pool thread and resumes the calling coroutine on the main loop with its result.
    // An exception thrown by `work` comes out of the co_await. Cancelling the task does not stop `work`;
    // the coroutine resumes when it is finished.
    template <class F, class R = std::invoke_result_t<F&>>
    asio::awaitable<R> run(F work);

    asio::thread_pool& pool();
    MainLoop& loop() { return loop_; }

private:
    // The loop's executor, for handing results back.
    asio::any_io_executor loopExecutor() const;

    MainLoop& loop_;
    std::size_t threads_;
    std::once_flag made_;
    std::optional<asio::thread_pool> pool_;
};


// Runs `work` there and resumes the calling coroutine on its own loop with the result; when that loop has
// gone first, the result is dropped rather than handed to it.
template <class R>
asio::awaitable<R> runUnjoined(std::function<R()> work) {
    auto result = co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::optional<R>)>(
        [&work](auto handler) {
            auto executor = asio::get_associated_executor(handler);
            auto back = std::make_shared<LoopReturn<std::optional<R>>>(executor, std::move(handler));
            postUnjoined([job = std::move(work), back] { (*back)(std::optional<R>(job())); });
        },
        asio::use_awaitable);
    co_return std::move(*result);
}

template <class F, class R>
asio::awaitable<R> BackgroundPool::run(F work) {
    using Slot = std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>;
    Slot result{};
    std::exception_ptr failure;
    // The frame outlives the hop: the coroutine stays suspended until the handler is posted back.
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [this, slot = &result, failed = &failure, job = &work](auto handler) {
            // Counted as the loop's work until the answer is queued there, so its run() waits for it.
            auto back = asio::prefer(loopExecutor(), asio::execution::outstanding_work.tracked);
            asio::post(pool(), [slot, failed, job, handler = std::move(handler), back = std::move(back)]() mutable {
                try {
                    if constexpr (std::is_void_v<R>) {
                        (*job)();
                        *slot = true;
                    } else {
                        slot->emplace((*job)());
                    }
                } catch (...) {
                    *failed = std::current_exception();
                }
                asio::post(back, std::move(handler));
            });
        },
        asio::use_awaitable);
    if (failure) std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<R>) co_return std::move(*result);
}

}  // namespace velto::platform
