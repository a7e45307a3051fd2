/*
 * Wraps each wait so that the redraw follows the callback and sees its changes; the timer holds
 * its own copy of the redraw function.
 */
#include "VeltoConnect/look/ViewClock.h"

namespace velto::connect {

platform::TimerHandle ViewClock::after(platform::Duration delay, std::function<void()> callback) {
    return clock_.after(delay, [callback = std::move(callback), redraw = redraw_] {
        callback();
        if (redraw) redraw();
    });
}

}  // namespace velto::connect
