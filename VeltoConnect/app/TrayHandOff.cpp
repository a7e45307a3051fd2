#include "VeltoConnect/app/TrayHandOff.h"

#include "VeltoConnect/app/ConnectLaunch.h"

namespace velto::connect {

TrayHandOff::TrayHandOff(platform::Clock& clock, const std::vector<std::string>& arguments, Actions actions)
    : actions_(std::move(actions)), standIn_(clock, panelWaitsForTray(arguments), [this] {
          if (actions_.openWindow) actions_.openWindow();
      }) {}

void TrayHandOff::trayChanged(platform::TrayState state, platform::TrayBus bus) {
    standIn_.trayState(state, bus);
    if (state == platform::TrayState::shown && actions_.labelAppeared) actions_.labelAppeared();
}

void TrayHandOff::windowShown() {
    shown();
    // Without a tray item the panel window carries the label.
    if (actions_.labelAppeared) actions_.labelAppeared();
}

void TrayHandOff::shown() {
    if (panelsShown_++ == 0 && actions_.panelShown) actions_.panelShown();
}

void TrayHandOff::closed() {
    // Going from the item's panel to the window counts 1, 2, 1, so neither callback runs midway.
    if (panelsShown_ > 0 && --panelsShown_ == 0 && actions_.panelClosed) actions_.panelClosed();
}

}  // namespace velto::connect
