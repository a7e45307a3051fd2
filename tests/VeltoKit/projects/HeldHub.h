/*
 * Each action first passes a gate, then goes on to the recording hub unchanged. While held, a call
 * waits on a timer that never runs out, and it is recorded only after release cancels that timer.
 */
#pragma once
// A recording hub whose actions can be held unanswered, to see what a model does meanwhile.

#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include "Platform/dispatch/MainLoop.h"
#include "tests/fakes/RecordingHub.h"

namespace velto::test {

class HeldHub : public test::RecordingHub {
public:
    explicit HeldHub(platform::MainLoop& loop) : gate_(loop.context()) {}
    using RecordingHub::action;
    void hold() {
        holding_ = true;
        gate_.expires_at(asio::steady_timer::time_point::max());
    }
    void release() {
        holding_ = false;
        // Clearing the flag lets new calls straight through; the cancel wakes those already
        // waiting.
        gate_.cancel();
    }
    kit::HubAPI::Call<std::string> action(std::string name, platform::json::Ordered input) override {
        co_await wait();
        co_return co_await RecordingHub::action(std::move(name), std::move(input));
    }
    kit::HubAPI::Call<std::string> action(std::string name, platform::json::Ordered input, platform::Duration timeout) override {
        co_await wait();
        co_return co_await RecordingHub::action(std::move(name), std::move(input), timeout);
    }

private:
    asio::awaitable<void> wait() {
        if (!holding_) co_return;
        // A cancelled wait ends with an error, which would otherwise be thrown into the held
        // action and end it.
        asio::error_code ignored;
        co_await gate_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
    asio::steady_timer gate_;
    bool holding_ = false;
};

}  // namespace velto::test
