#include "VeltoConnect/app/PanelStandIn.h"

namespace velto::connect {

PanelStandIn::PanelStandIn(platform::Clock& clock, bool byLoginEntry, std::function<void()> open)
    : clock_(clock), launch_(clock.uptime()), byLoginEntry_(byLoginEntry), open_(std::move(open)) {}

void PanelStandIn::trayState(platform::TrayState state, platform::TrayBus bus) {
    // Shown, or asking a watcher that came: the item may yet show, and a wait starts again if not.
    wait_.cancel();
    if (state != platform::TrayState::noHost) return;
    platform::Duration wait(0);
    if (byLoginEntry_ && bus == platform::TrayBus::noWatcher) wait = loginWait;
    if (byLoginEntry_ && bus == platform::TrayBus::watcher) wait = startingTrayWait;
    const platform::Duration left = launch_ + wait - clock_.uptime();
    if (left <= platform::Duration(0)) {
        if (open_) open_();
        return;
    }
    wait_ = clock_.after(left, [this] {
        wait_.release();
        if (open_) open_();
    });
}

}  // namespace velto::connect
