#pragma once
// The one main loop: everything views read lives on it and is touched only from it.

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "Platform/foundation/DateValue.h"

namespace velto::platform {

class MainLoop {
public:
    MainLoop();
    ~MainLoop();
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    asio::io_context& context() { return context_; }
    asio::io_context::executor_type executor() { return context_.get_executor(); }

    // Queues work for the loop; callable from any thread.
    void post(std::function<void()> work);

    // Runs until stop() is called (from the loop or any other thread).
    void run();
    // Ends a running run(); handlers still queued stay queued for a later run.
    void stop();

    // Runs handlers that are ready now, and those they make ready, until none is left; never waits.
    // Returns how many ran. For tests and for code that drives the loop by hand.
    std::size_t runUntilIdle();

    // Runs the loop, waiting for handlers, until `done()` holds or `limit` of real time has passed.
    // For tests that wait on real events (inotify, child processes); the limit is only a safety net.
    bool runUntil(const std::function<bool()>& done, Duration limit = std::chrono::seconds(10));

    // True on the thread that drives the loop (the one that made it, until another one runs it).
    bool isCurrentThread() const;

private:
    void claimThread();

    asio::io_context context_;
    asio::executor_work_guard<asio::io_context::executor_type> keepAlive_;
    std::atomic<std::thread::id> owner_;
};

}  // namespace velto::platform
