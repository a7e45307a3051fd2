/*
 * Creates the thread pool on first use and joins it on destruction, so a pool never used costs no
 * threads.
 */
#include "Platform/dispatch/BackgroundPool.h"

#include "Platform/dispatch/MainLoop.h"

namespace velto::platform {

BackgroundPool::BackgroundPool(MainLoop& loop, std::size_t threads) : loop_(loop), threads_(threads) {}

BackgroundPool::~BackgroundPool() {
    if (pool_) pool_->join();
}

asio::thread_pool& BackgroundPool::pool() {
    // Two threads may hand over the first work at once; only one makes the pool.
    std::call_once(made_, [this] { pool_.emplace(threads_); });
    return *pool_;
}

asio::any_io_executor BackgroundPool::loopExecutor() const { return loop_.executor(); }

void BackgroundPool::post(std::function<void()> work) { asio::post(pool(), std::move(work)); }

}  // namespace velto::platform
