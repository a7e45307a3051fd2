#pragma once
// The menu-bar item as a tray item of the desktop: a StatusNotifierItem on the session bus, registered
// with the desktop's StatusNotifierWatcher and driven by the main loop. Where no tray host answers the
// item says so, and the application shows what the item would have shown another way.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/Environment.h"
#include "Platform/log/Logger.h"
#include "Platform/tray/TrayPixmap.h"

namespace velto::platform {

enum class TrayState {
    waiting,  // not started yet, or asking the desktop's watcher
    shown,    // registered with a watcher that has a host showing it
    noHost,   // no session bus, no watcher, a watcher with no host, or one that didn't answer
};

// What the session bus holds of a tray, which tells a tray still starting from none at all.
enum class TrayBus {
    none,       // no session bus to reach, or it closed: no tray can show the item in this run
    noWatcher,  // a bus without a watcher, or with one that didn't answer yet
    watcher,    // a watcher that answered the item, with or without a host, or one the bus starts when asked
};

// The item's Status: "Passive", "Active", "NeedsAttention".
enum class TrayStatus { passive, active, needsAttention };

enum class TrayClick {
    activate,           // the primary click
    secondaryActivate,  // usually the middle click
    contextMenu,        // usually the right click; the item has no menu of its own
};

// What the item shows. Hosts show the icon; many show the title or the tooltip on hovering, and some
// show the label beside the icon.
struct TrayLook {
    // The icon at the sizes offered; hosts pick the nearest. Pixmaps that aren't valid() are left out.
    std::vector<TrayPixmap> icon;
    std::string title;
    // Text beside the icon where the host shows one; empty for none.
    std::string label;
    // The widest text the label will hold, so that a host can keep the room it takes steady.
    std::string labelGuide;
    // The tooltip's own title, and its text under it.
    std::string toolTipTitle;
    std::string toolTip;
    TrayStatus status = TrayStatus::active;

    bool operator==(const TrayLook&) const = default;
};

struct TrayItemOptions {
    // The item's Id, the same on every run.
    std::string id = "velto-connect";
    // "ApplicationStatus", "Communications", "SystemServices" or "Hardware".
    std::string category = "ApplicationStatus";
    // How long the watcher may take to answer a registration before the item takes it for absent.
    Duration answerLimit = std::chrono::seconds(5);
    // Where the one "no tray host" line goes.
    Logger log{"Velto Connect", "tray"};
};

// Main loop only: make, use and destroy it on the loop's thread.
class TrayItem {
public:
    TrayItem(MainLoop& loop, Clock& clock, TrayItemOptions options = {});
    // Leaves the bus; the watcher drops the item.
    ~TrayItem();
    TrayItem(const TrayItem&) = delete;
    TrayItem& operator=(const TrayItem&) = delete;

    // Runs on the loop after the state or what the bus holds of a tray has changed, with the state it has then.
    void onStateChange(std::function<void(TrayState)> callback);
    // Runs on the loop for each click the host passes on, with the point it gives (screen coordinates,
    // as the host sent them: they may be off screen or zero when the host doesn't know).
    void onClick(std::function<void(TrayClick, std::int32_t x, std::int32_t y)> callback);

    // Connects to the session bus `environment` names and registers with its watcher. Without a bus the
    // state is noHost at once.
    void start(const Environment& environment);

    // Shows `look`, telling hosts about each part that changed (the icon, the title, the tooltip, the
    // label, the status); nothing is sent for a look equal to the one shown.
    void show(TrayLook look);
    const TrayLook& look() const;

    TrayState state() const;
    TrayBus trayBus() const;
    // The name the item holds on the bus, once started there.
    std::string busName() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

std::string_view trayStatusName(TrayStatus status);

}  // namespace velto::platform
