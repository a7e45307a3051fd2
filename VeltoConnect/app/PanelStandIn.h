#pragma once
// When the panel window stands in for a tray item that doesn't show: at once, except at a launch at
// login, where the desktop's tray often comes up a moment after the application. Then the window waits
// until `loginWait` after the launch, so that a tray that comes in time shows the item without a window
// flashing up and going again. Main loop only.

#include <functional>

#include "Platform/dispatch/Clock.h"
#include "Platform/tray/TrayItem.h"

namespace velto::connect {

class PanelStandIn {
public:
    static constexpr platform::Duration loginWait{5};

    // `open` shows the panel window; the launch is now.
    PanelStandIn(platform::Clock& clock, bool atLogin, std::function<void()> open);
    PanelStandIn(const PanelStandIn&) = delete;
    PanelStandIn& operator=(const PanelStandIn&) = delete;

    // Each state the tray item reaches.
    void trayState(platform::TrayState state);
    // A wait for the tray is under way.
    bool waiting() const { return wait_.holds(); }

private:
    platform::Clock& clock_;
    platform::Duration until_;
    std::function<void()> open_;
    platform::TimerHandle wait_;
};

}  // namespace velto::connect
