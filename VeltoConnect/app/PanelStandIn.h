#pragma once
// When the panel window stands in for a tray item that doesn't show: at once, except at a start by the
// login entry, where the desktop's tray often comes up a moment after the application. Then the window
// waits from the launch, longer while the tray's watcher is on the bus without a host yet (or the bus
// starts one when asked), so that a tray that comes in time shows the item with no window at all. With no session bus no tray can come, and
// the window opens at once. Main loop only.

#include <functional>

#include "Platform/dispatch/Clock.h"
#include "Platform/tray/TrayItem.h"

namespace velto::connect {

class PanelStandIn {
public:
    // A bus with no watcher yet: a desktop's tray may still come, or the desktop has none.
    static constexpr platform::Duration loginWait{5};
    // A watcher without a host, or one the bus is starting: a tray still starting, which a slow login may
    // take many seconds to bring; bounded, since some desktops run a watcher that never gets a host.
    static constexpr platform::Duration startingTrayWait{25};

    // `open` shows the panel window; the launch is now.
    PanelStandIn(platform::Clock& clock, bool byLoginEntry, std::function<void()> open);
    PanelStandIn(const PanelStandIn&) = delete;
    PanelStandIn& operator=(const PanelStandIn&) = delete;

    // Each state the tray item reaches, with what the bus then holds of a tray.
    void trayState(platform::TrayState state, platform::TrayBus bus);
    // A wait for the tray is under way.
    bool waiting() const { return wait_.holds(); }

private:
    platform::Clock& clock_;
    platform::Duration launch_;
    bool byLoginEntry_;
    std::function<void()> open_;
    platform::TimerHandle wait_;
};

}  // namespace velto::connect
