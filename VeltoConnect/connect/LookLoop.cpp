#include "VeltoConnect/connect/LookLoop.h"

#include <algorithm>


namespace velto::connect {

using platform::Duration;

namespace {

constexpr Duration quick{2};
constexpr Duration recheckWindow{15};
constexpr Duration slow{30};
constexpr Duration stampOffset{31};

}  // namespace

Duration nextLookDelay(const LookPace& pace, const Reading& reading, platform::Date now) {
    if (pace.stepsOpen) return quick;
    if (pace.sinceAsk && *pace.sinceAsk < recheckWindow) return quick;
    const ConnectState* state = reading.stateIfAny();
    if (!state) return slow;
    const auto& at = state->at;
    if (!at) return slow;
    const Duration d = (*at - now) + stampOffset;
    if (d <= Duration(0)) return slow;
    return std::clamp(d, quick, slow);
}

LookLoop::LookLoop(platform::MainLoop& loop, platform::Clock& clock, std::filesystem::path folder, Hooks hooks)
    : loop_(loop), clock_(clock), folder_(std::move(folder)), hooks_(std::move(hooks)) {}

LookLoop::~LookLoop() = default;

void LookLoop::start() {
    startWatching();
    turn();
}

void LookLoop::startWatching() {
    if (watch_ && watch_->watching()) return;
    platform::WeakPtr<LookLoop> self = weak_.weak();
    watch_ = ConnectFolderWatch::make(loop_, clock_, folder_, ConnectFolderWatch::usualDelay, [self] {
        if (self) self->lookSoon();
    });
}

void LookLoop::lookSoon() {
    auto work = [](platform::WeakPtr<LookLoop> self) -> asio::awaitable<void> {
        if (self) co_await self->hooks_.look();
    };
    platform::spawn(loop_, work(weak_.weak())).detach();
}

// One turn: make the watch again if it closed, wait (a wake cuts it short), then look and turn again.
// The wait is its own task so that cutting it short leaves the loop going.
void LookLoop::turn() {
    startWatching();
    sleep_ = platform::spawn(loop_, waitThenLook(weak_.weak(), hooks_.delay()));
}

asio::awaitable<void> LookLoop::waitThenLook(platform::WeakPtr<LookLoop> self, Duration delay) {
    if (self) co_await self->clock_.sleep(delay);
    // A cancelled task can't await again, so the look runs in a task of its own.
    if (self) platform::spawn(self->loop_, lookThenTurn(self)).detach();
}

asio::awaitable<void> LookLoop::lookThenTurn(platform::WeakPtr<LookLoop> self) {
    if (self) co_await self->hooks_.look();
    if (self) self->turn();
}

}  // namespace velto::connect
