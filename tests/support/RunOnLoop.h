#pragma once
// Runs one coroutine on a test's main loop until it gives its value (at most two minutes, as a safety net).

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <gtest/gtest.h>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"

namespace velto::test {

template <class T>
T runOnLoop(platform::MainLoop& loop, asio::awaitable<T> work) {
    std::optional<T> out;
    auto task = platform::spawn(loop, [](asio::awaitable<T> w, std::optional<T>& o) -> asio::awaitable<void> {
        o.emplace(co_await std::move(w));
    }(std::move(work), out));
    loop.runUntil([&] { return out.has_value(); }, std::chrono::seconds(120));
    if (!out) throw std::runtime_error("the work never ended");
    return std::move(*out);
}

// Runs `work` on the loop until `ready` holds, then moves `clock` on by `by` and runs the work to its end:
// for work that ends at a limit kept by the clock.
template <class T>
T runMovingClock(platform::MainLoop& loop, platform::ManualClock& clock, asio::awaitable<T> work,
                 const std::function<bool()>& ready, platform::Duration by) {
    std::optional<T> out;
    auto task = platform::spawn(loop, [](asio::awaitable<T> w, std::optional<T>& o) -> asio::awaitable<void> {
        o.emplace(co_await std::move(w));
    }(std::move(work), out));
    EXPECT_TRUE(loop.runUntil(ready));
    clock.advance(by);
    EXPECT_TRUE(loop.runUntil([&] { return out.has_value(); }));
    if (!out) throw std::runtime_error("the work did not end");
    return std::move(*out);
}

// Runs one coroutine to its end on a loop of its own, for work that never waits on anything outside
// (calls answered by a recording hub).
template <class T>
T runToEnd(asio::awaitable<T> work) {
    asio::io_context io;
    std::optional<T> out;
    asio::co_spawn(io, [&]() -> asio::awaitable<void> { out.emplace(co_await std::move(work)); }, asio::detached);
    io.run();
    return std::move(*out);
}

}  // namespace velto::test
