#pragma once
// Whether the application is away, and the waits of every periodic reading loop: they pause while it
// is away and all resume the moment it comes back.

#include <asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <map>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/Model.h"

namespace velto::kit {

// Main loop only. An instance outlives the waits on it.
class ReadingPace : public platform::Model {
public:
    // The process's one pace; the embedding application sets it.
    static ReadingPace& shared();
    ReadingPace() = default;
    ReadingPace(const ReadingPace&) = delete;
    ReadingPace& operator=(const ReadingPace&) = delete;

    bool away() const { return away_; }
    // Coming back wakes every waiter. The observers are told only when `away` takes a new value.
    void set(bool away);

    // Returns at once unless away; then at the next come-back.
    asio::awaitable<void> untilBack();
    // When the next look is due: `after` from now, or sooner when the application comes back; never while
    // it is away.
    asio::awaitable<void> nextLook(platform::Duration after, platform::Clock& clock);
    // The next come-back, or the calling task's cancellation.
    asio::awaitable<void> nextComeBack();

    // Waits on the next come-back now registered.
    std::size_t waiting() const { return waiters_.size(); }

private:
    // A sleep raced against the next come-back; both are over when it returns.
    asio::awaitable<void> firstOf(platform::Duration sleep, platform::Clock& clock);
    std::uint64_t enlist(std::function<void()> wake);
    void dropWaiter(std::uint64_t id);

    bool away_ = false;
    std::uint64_t nextWaiter_ = 0;
    std::map<std::uint64_t, std::function<void()>> waiters_;
};

}  // namespace velto::kit
