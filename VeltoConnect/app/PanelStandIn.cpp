#include "VeltoConnect/app/PanelStandIn.h"

namespace velto::connect {

PanelStandIn::PanelStandIn(platform::Clock& clock, bool atLogin, std::function<void()> open)
    : clock_(clock), until_(clock.uptime() + (atLogin ? loginWait : platform::Duration(0))), open_(std::move(open)) {}

void PanelStandIn::trayState(platform::TrayState state) {
    if (state != platform::TrayState::noHost) {
        // Shown, or asking a watcher that came: the item may yet show, and a wait starts again if not.
        wait_.cancel();
        return;
    }
    if (wait_.holds()) return;
    const platform::Duration left = until_ - clock_.uptime();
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
