#pragma once
// An unsent store in memory for the engine's tests: records every load and save, can fail saves, and can
// hold its calls until the test lets them go, one at a time in the order they came.

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <asio/awaitable.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "VeltoKit/chat/UnsentStore.h"

namespace velto::test {

class MemoryUnsentStore final : public kit::UnsentStore {
public:
    explicit MemoryUnsentStore(std::filesystem::path folder = "/velto-test/Unsent") : folder_(std::move(folder)) {}

    // What load gives; a good save replaces it.
    Contents kept;
    // Every save that ran, in order, with what it was given (failed ones too).
    std::vector<Contents> saves;
    int loads = 0;
    // While set, every save fails with it and keeps nothing.
    std::optional<SaveError> failing;

    // From now on calls wait until released.
    void hold() { holding_ = true; }
    // The oldest waiting call goes on at the loop's next turn; false when none waits.
    bool release() {
        if (gates_.empty()) return false;
        auto gate = std::move(gates_.front());
        gates_.pop_front();
        gate->cancel();
        return true;
    }
    // Stops holding and lets every waiting call go.
    void letGo() {
        holding_ = false;
        while (release()) {
        }
    }
    std::size_t waiting() const { return gates_.size(); }

    const std::filesystem::path& folder() const override { return folder_; }

    platform::Awaitable<Contents> load() override {
        co_await gate();
        ++loads;
        co_return kept;
    }

    platform::Awaitable<platform::Result<platform::Done, SaveError>> save(Contents contents) override {
        co_await gate();
        saves.push_back(contents);
        if (failing) co_return *failing;
        kept = std::move(contents);
        co_return platform::Done{};
    }

private:
    asio::awaitable<void> gate() {
        if (!holding_) co_return;
        auto timer = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor,
                                                          asio::steady_timer::time_point::max());
        gates_.push_back(timer);
        asio::error_code released;
        co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, released));
        std::erase(gates_, timer);  // a cancelled caller's
    }

    std::filesystem::path folder_;
    bool holding_ = false;
    std::deque<std::shared_ptr<asio::steady_timer>> gates_;
};

}  // namespace velto::test
