#pragma once
// Work that runs on other threads for a loop hands its result back through these: it completes on that
// loop while the loop lives, and is dropped quietly once the loop is being destroyed. Posting straight to
// a loop's executor from another thread would write into freed memory after the loop has gone.

#include <asio/associated_cancellation_slot.hpp>
#include <asio/execution/context.hpp>
#include <asio/execution_context.hpp>
#include <asio/post.hpp>
#include <asio/query.hpp>

#include <memory>
#include <unordered_set>
#include <utility>

#include "Platform/foundation/ThreadAnnotations.h"

namespace velto::platform {

namespace detail {

struct HeldHandler {
    virtual ~HeldHandler() = default;
};

// A completion still owed to a loop; its handler is dropped when the loop goes first.
struct Owed {
    std::unique_ptr<HeldHandler> handler;
};

}  // namespace detail

// Whether a loop (any execution context) still takes work, shared with the threads that work for it.
// Learn it on the loop's thread, or anywhere while the loop certainly lives; ask it from anywhere later.
class LoopLife {
public:
    static std::shared_ptr<LoopLife> of(asio::execution_context& context);
    template <class Executor>
    static std::shared_ptr<LoopLife> of(const Executor& executor) {
        return of(static_cast<asio::execution_context&>(asio::query(executor, asio::execution::context)));
    }

    // Posts `work` to `executor` (of this loop) unless the loop is going; false when it was dropped.
    template <class Executor, class F>
    bool post(const Executor& executor, F&& work) {
        MutexLock g(lock_);
        if (!alive_) return false;
        asio::post(executor, std::forward<F>(work));
        return true;
    }

    // While the loop is being destroyed: refuses later posts and drops the handlers still owed to it,
    // while the loop can still take the unwinding of the coroutines they would have resumed.
    void end();

private:
    template <class... Args>
    friend class LoopReturn;

    // Recursive: dropping a handler may drop another one on the same thread.
    RecursiveMutex lock_;
    bool alive_ GUARDED_BY(lock_) = true;
    std::unordered_set<detail::Owed*> owed_ GUARDED_BY(lock_);
};

// One completion owed to a loop, made while the loop lives and called once from any thread. Dropping it
// uncalled drops its handler (a coroutine waiting on it is unwound on its loop, never resumed).
template <class... Args>
class LoopReturn {
public:
    template <class Executor, class Handler>
    LoopReturn(const Executor& executor, Handler handler) : life_(LoopLife::of(executor)) {
        owed_.handler = std::make_unique<Held<Executor, Handler>>(executor, std::move(handler));
        MutexLock g(life_->lock_);
        if (!life_->alive_) {
            owed_.handler.reset();
            return;
        }
        life_->owed_.insert(&owed_);
    }

    ~LoopReturn() {
        MutexLock g(life_->lock_);
        life_->owed_.erase(&owed_);
        owed_.handler.reset();
    }

    LoopReturn(const LoopReturn&) = delete;
    LoopReturn& operator=(const LoopReturn&) = delete;

    // Queues the handler with the result on its loop; nothing once the loop is going or after the first call.
    void operator()(Args... args) {
        MutexLock g(life_->lock_);
        if (!owed_.handler) return;
        life_->owed_.erase(&owed_);
        auto held = std::move(owed_.handler);
        static_cast<Deliver&>(*held).deliver(std::move(args)...);
    }

private:
    struct Deliver : detail::HeldHandler {
        virtual void deliver(Args&&... args) = 0;
    };
    template <class Executor, class Handler>
    struct Held final : Deliver {
        Held(const Executor& e, Handler&& h) : executor(e), handler(std::move(h)) {}
        void deliver(Args&&... args) override {
            asio::post(executor, [h = std::move(handler), ... a = std::move(args)]() mutable {
                // The operation is over: its cancellation handler goes before the waiter resumes.
                auto slot = asio::get_associated_cancellation_slot(h);
                if (slot.is_connected()) slot.clear();
                std::move(h)(std::move(a)...);
            });
        }
        Executor executor;
        Handler handler;
    };

    std::shared_ptr<LoopLife> life_;
    detail::Owed owed_;
};

}  // namespace velto::platform
