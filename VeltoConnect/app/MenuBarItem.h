#pragma once
// The menu-bar item as the desktop's tray item: the label's mark drawn as its icon, the percentage as its
// label, title and tooltip; a click shows the panel hanging below the point clicked, or hides it. Main loop only.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/tray/TrayItem.h"
#include "Platform/ui/screen/Window.h"
#include "VeltoConnect/app/MenuBarLabel.h"

namespace velto::ui::screen {
class WindowHost;
}

namespace velto::connect {

// The icon's sizes in pixels; hosts pick the nearest.
inline constexpr std::array<int, 5> trayIconSizes{16, 22, 24, 32, 48};

// The icon's sizes on a desktop at `scale` pixels per point: the usual ones and, above 1, each of them
// that many times larger, in increasing order.
std::vector<int> trayIconSizesAt(float scale);

// The mark's symbol drawn `px` pixels square.
platform::TrayPixmap trayIcon(Mark mark, int px);
// The mark as every window's icon, at the sizes taskbars and window switchers pick from on a desktop at
// `scale` pixels per point.
std::vector<ui::Pixels> windowIcon(float scale);
// What the tray shows for the label, with the icons given for its mark.
platform::TrayLook trayLook(const MenuBarLabel& label, std::vector<platform::TrayPixmap> icon);

// Where the top left of a panel `width` by `height` pixels goes for a click at (`x`, `y`), as hosts give
// it: centred across on the point and just below it, or above it when the point is in the lower half of
// its screen; always whole on the screen that holds the point (or the nearest one), whatever the point.
std::pair<int, int> panelOrigin(std::int64_t x, std::int64_t y, int width, int height,
                                const std::vector<ui::screen::ScreenArea>& screens);

class MenuBarItem {
public:
    // The window of the panel hanging from the item.
    static constexpr const char* panelId = "menu-bar panel";

    MenuBarItem(platform::MainLoop& loop, platform::Clock& clock, ui::screen::WindowHost& host,
                platform::TrayItemOptions options = {});

    platform::TrayItem& tray() { return tray_; }

    // The label as the model has it now; the tray hears of it only when the mark or the percentage changed.
    void show(const MenuBarLabel& label);
    // A click on the item at a point of the display: opens the panel below it, or closes the panel.
    void clicked(std::int64_t x, std::int64_t y);
    // The panel's window closed, by a click, an Escape or because it lost the focus.
    void panelClosed();
    // Escape is closing the panel: the focus stayed with it, so the next click opens it again.
    void escaped() { escaping_ = true; }
    // Where the panel goes for its size (pixels), below the last click.
    std::pair<int, int> origin(int width, int height) const;

private:
    platform::Clock& clock_;
    ui::screen::WindowHost& host_;
    platform::TrayItem tray_;
    std::optional<Mark> mark_;
    std::optional<std::string> percent_;
    std::map<Mark, std::vector<platform::TrayPixmap>> icons_;
    std::int64_t x_ = 0;
    std::int64_t y_ = 0;
    bool closing_ = false;
    bool escaping_ = false;
    std::optional<platform::Date> closedAt_;
};

}  // namespace velto::connect
