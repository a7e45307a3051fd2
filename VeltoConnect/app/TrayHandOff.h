#pragma once
// Who carries the menu-bar label and the panel: the tray item when a tray shows it, else the panel window
// standing in for it (after a moment at a start by the login entry). A panel window once on screen stays
// until the person closes it: a tray that comes later shows the item beside it. The panel window takes
// the place of the item's own panel as it shows, so that the two overlap only in that moment; the panel
// counts as shown while either does. Main loop only.

#include <functional>
#include <string>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/tray/TrayItem.h"
#include "VeltoConnect/app/PanelStandIn.h"

namespace velto::connect {

class TrayHandOff {
public:
    struct Actions {
        // Shows the panel window in the item's stead (or leaves the open one be).
        std::function<void()> openWindow;
        // The label appeared: in the tray, or at the top of the panel window.
        std::function<void()> labelAppeared;
        // The first of the two panels showed; the last of them closed.
        std::function<void()> panelShown;
        std::function<void()> panelClosed;
    };

    // The launch is now, with the command line `arguments`.
    TrayHandOff(platform::Clock& clock, const std::vector<std::string>& arguments, Actions actions);
    TrayHandOff(const TrayHandOff&) = delete;
    TrayHandOff& operator=(const TrayHandOff&) = delete;

    // Each state the tray item reaches, with what the bus then holds of a tray.
    void trayChanged(platform::TrayState state, platform::TrayBus bus);
    // The panel window, and the panel hanging from the item.
    void windowShown();
    void windowClosed() { closed(); }
    void hangingShown() { shown(); }
    void hangingClosed() { closed(); }

    // The window waits for a tray still to come.
    bool waiting() const { return standIn_.waiting(); }

private:
    void shown();
    void closed();

    Actions actions_;
    PanelStandIn standIn_;
    int panelsShown_ = 0;
};

}  // namespace velto::connect
