#pragma once
// Runs one coroutine on a test's main loop until it gives its value (at most 20 s, as a safety net).

#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"

namespace velto::test {

template <class T>
T runOnLoop(platform::MainLoop& loop, asio::awaitable<T> work) {
    std::optional<T> out;
    auto task = platform::spawn(loop, [](asio::awaitable<T> w, std::optional<T>& o) -> asio::awaitable<void> {
        o.emplace(co_await std::move(w));
    }(std::move(work), out));
    loop.runUntil([&] { return out.has_value(); }, std::chrono::seconds(20));
    EXPECT_TRUE(out);
    return std::move(*out);
}

}  // namespace velto::test
