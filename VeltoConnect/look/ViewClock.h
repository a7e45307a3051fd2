#pragma once
// The clock the windows' views wait on: the application's clock, except that each wait, once it has run,
// asks for the windows to be drawn again, so a view state a wait changed (a "Copied" going back) shows at
// once rather than at the next input. Main loop only, as the clock's timers are.

#include <functional>
#include <utility>

#include "Platform/dispatch/Clock.h"

namespace velto::connect {

class ViewClock final : public platform::Clock {
public:
    ViewClock(platform::Clock& clock, std::function<void()> redraw) : clock_(clock), redraw_(std::move(redraw)) {}

    platform::Date now() const override { return clock_.now(); }
    platform::Duration uptime() const override { return clock_.uptime(); }
    platform::TimerHandle after(platform::Duration delay, std::function<void()> callback) override;
    void afterOffLoop(platform::Duration delay, std::function<void()> callback) override {
        clock_.afterOffLoop(delay, std::move(callback));
    }

private:
    platform::Clock& clock_;
    std::function<void()> redraw_;
};

}  // namespace velto::connect
