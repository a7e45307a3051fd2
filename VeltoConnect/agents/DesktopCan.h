#pragma once
// What this desktop can do for Velto Connect, as the central model found it: the one account that the
// views word the background jobs, the start at login and the tray from, so that none promises what
// another says is missing.

namespace velto::connect {

struct DesktopCan {
    // A user systemd answers, so Velto's jobs can run as its services (read once at start; a
    // registration that found none says so too).
    bool userSystemd = true;
    // A tray shows the menu-bar item; without one the panel is an ordinary window.
    bool tray = true;

    bool operator==(const DesktopCan&) const = default;
};

}  // namespace velto::connect
