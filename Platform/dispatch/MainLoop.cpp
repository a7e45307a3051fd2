/*
 * Drives one asio io_context from whichever thread calls a run method. Each of these first claims
 * the loop for its thread, which is what isCurrentThread() compares against, and clears a stopped
 * state before running handlers.
 */
#include "Platform/dispatch/MainLoop.h"

#include <asio.hpp>

namespace velto::platform {

// The work guard keeps run() waiting when the queue is empty; without it the context would stop as
// soon as it ran out of work.
MainLoop::MainLoop() : keepAlive_(asio::make_work_guard(context_)), owner_(std::this_thread::get_id()) {}

MainLoop::~MainLoop() = default;

void MainLoop::post(std::function<void()> work) { asio::post(context_, std::move(work)); }

void MainLoop::claimThread() { owner_.store(std::this_thread::get_id()); }

void MainLoop::run() {
    claimThread();
    context_.restart();
    context_.run();
}

void MainLoop::stop() { context_.stop(); }

std::size_t MainLoop::runUntilIdle() {
    claimThread();
    std::size_t total = 0;
    for (;;) {
        if (context_.stopped()) context_.restart();
        std::size_t ran = context_.poll();
        // A handler may queue more, so it polls until a round runs none: rounds of 3, 1 and 0
        // return 4.
        if (ran == 0) break;
        total += ran;
    }
    return total;
}

bool MainLoop::runUntil(const std::function<bool()>& done, Duration limit) {
    claimThread();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit);
    for (;;) {
        if (done()) return true;
        auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return done();
        if (context_.stopped()) context_.restart();
        // Wake now and then so a condition set by another thread is seen without a handler.
        context_.run_one_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(20)));
    }
}

bool MainLoop::isCurrentThread() const { return owner_.load() == std::this_thread::get_id(); }

}  // namespace velto::platform
