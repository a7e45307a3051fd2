/*
 * Limits how often changes reload the widgets. changed() asks the gate, which either lets the
 * reload through at once, sets up one delayed reload, or drops the call because a delayed one is
 * already due to cover it. The decision is made under a lock on the caller's thread, while the
 * timer is set and fires on the main loop. reloadNow() goes round all of this.
 */
#include "VeltoKit/status/WidgetRefresh.h"

#include <algorithm>
#include <cmath>

#include "Platform/dispatch/LoopReturn.h"
#include "Platform/foundation/ThreadAnnotations.h"
#include "Platform/widgetkit/WidgetCenter.h"
#include "VeltoKit/status/WidgetKind.h"

namespace velto::kit {

using platform::Date;
using platform::Duration;

// Held by shared_ptr so that posted work and the timer can refer to it weakly and do nothing once
// the WidgetRefresh has gone.
struct WidgetRefresh::Gate {
    Gate(platform::MainLoop& loop, platform::Clock& clock, platform::WidgetCenter& centre)
        : life(platform::LoopLife::of(loop.executor())), executor(loop.executor()), clock(clock), centre(centre) {}

    enum class Outcome { now, pending, later };
    struct Decision {
        Outcome outcome;
        Duration wait{0};
    };

    // Records its own outcome: now moves last, later sets waiting. The caller must therefore carry
    // the decision out, or later changes are dropped as pending for a reload that never comes.
    Decision decide(Date now) {
        platform::MutexLock hold(lock);
        const Duration elapsed = now - last;
        if (elapsed >= every) {
            last = now;
            return {Outcome::now};
        }
        if (waiting) return {Outcome::pending};
        waiting = true;
        // A wall clock set back makes `elapsed` negative; the wait never grows past a minute for it.
        return {Outcome::later, std::clamp(every - elapsed, Duration(0), every)};
    }

    void reloadBoth() {
        for (auto kind : WidgetKind::all) centre.reloadTimelines(kind);
    }

    // The gate (the shared one above all) may outlive its loop: work reaches the loop only while it lives.
    std::shared_ptr<platform::LoopLife> life;
    asio::io_context::executor_type executor;
    platform::Clock& clock;
    platform::WidgetCenter& centre;
    platform::Mutex lock;
    // Minus infinity makes the first elapsed time infinite, so the first change reloads at once.
    Date last GUARDED_BY(lock){-INFINITY};
    bool waiting GUARDED_BY(lock) = false;
    platform::TimerHandle delayed;  // main loop only
};

WidgetRefresh& WidgetRefresh::shared(platform::MainLoop& loop) {
    // Never destroyed: its timer must not be cancelled after the loop is gone at exit.
    static platform::SystemClock* clock = new platform::SystemClock(loop);
    static WidgetRefresh* one = new WidgetRefresh(loop, *clock);
    return *one;
}

WidgetRefresh::WidgetRefresh(platform::MainLoop& loop, platform::Clock& clock)
    : WidgetRefresh(loop, clock, platform::WidgetCenter::shared()) {}

WidgetRefresh::WidgetRefresh(platform::MainLoop& loop, platform::Clock& clock, platform::WidgetCenter& centre)
    : gate_(std::make_shared<Gate>(loop, clock, centre)) {}

WidgetRefresh::~WidgetRefresh() = default;

platform::Clock& WidgetRefresh::clock() const { return gate_->clock; }

void WidgetRefresh::changed(Date now) {
    const Gate::Decision decision = gate_->decide(now);
    switch (decision.outcome) {
    case Gate::Outcome::now: gate_->reloadBoth(); return;
    case Gate::Outcome::pending: return;
    case Gate::Outcome::later: break;
    }
    std::weak_ptr<Gate> weak = gate_;
    // Posted because changed() may run on another thread, and the timer handle belongs to the main
    // loop.
    gate_->life->post(gate_->executor, [weak, wait = decision.wait] {
        auto gate = weak.lock();
        if (!gate) return;
        // The gate owns this timer, so a strong capture in its callback would be a cycle that
        // keeps the gate alive.
        gate->delayed = gate->clock.after(wait, [weak] {
            auto gate = weak.lock();
            if (!gate) return;
            {
                // Cleared before the reload, so a change arriving during it sets up a new one
                // instead of being dropped. The lock is released first, so it isn't held while the
                // widget centre is called.
                platform::MutexLock hold(gate->lock);
                gate->waiting = false;
                gate->last = gate->clock.now();
            }
            gate->reloadBoth();
        });
    });
}

// Leaves last and waiting alone, so it neither delays the next change nor cancels a reload already
// due.
void WidgetRefresh::reloadNow() { gate_->reloadBoth(); }

}  // namespace velto::kit
