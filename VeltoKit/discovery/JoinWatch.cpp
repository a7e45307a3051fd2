/*
 * Polls a test until it says the device has joined, then tells it once. look runs the test in
 * place and lookAway on the pool; both end in becomeJoined, and run repeats lookAway.
 */
#include "VeltoKit/discovery/JoinWatch.h"

#include "Platform/dispatch/BackgroundPool.h"

namespace velto::kit {

JoinWatch::JoinWatch(platform::Clock& clock, platform::BackgroundPool& pool, bool startsJoined, platform::Duration every,
                     std::function<bool()> isJoined, std::function<void()> onJoined)
    : clock_(clock), pool_(pool), joined_(startsJoined), isJoined_(std::move(isJoined)), every_(every),
      onJoined_(std::move(onJoined)) {}

void JoinWatch::becomeJoined() {
    if (!assign(joined_, true)) return;
    if (onJoined_) onJoined_();
}

bool JoinWatch::look() {
    ++looks_;
    if (joined_) return true;
    if (isJoined_()) becomeJoined();
    return joined_;
}

asio::awaitable<bool> JoinWatch::lookAway() {
    ++looks_;
    if (joined_) co_return true;
    // The pool gets its own copy of the test, so the background work doesn't touch this object's
    // members.
    auto test = isJoined_;
    // Named apart from the await: g++ 12 destroys a capturing lambda temporary twice in a statement that awaits.
    auto look = [test] { return test(); };
    bool yes = co_await pool_.run(std::move(look));
    if (yes) becomeJoined();
    // Returns the state, not `yes`: a look made during the wait may have found the join already.
    co_return joined_;
}

asio::awaitable<void> JoinWatch::run() {
    for (;;) {
        if (joined_) co_return;
        auto state = co_await asio::this_coro::cancellation_state;
        if (state.cancelled() != asio::cancellation_type::none) co_return;
        // Sleep comes first, so the first test is one interval after the start.
        bool slept = co_await clock_.sleep(every_);
        if (!slept) co_return;
        co_await lookAway();
    }
}

}  // namespace velto::kit
