#pragma once
// The menu-bar item as the desktop's tray item: the label's mark drawn as its icon, the percentage as its
// label, title and tooltip; a click shows the panel hanging below the point clicked, or hides it. Main loop only.

#include <array>
#include <functional>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/tray/TrayItem.h"
#include "Platform/ui/screen/Pointer.h"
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

// A click on the item: its point as the host sent it, and where the display had the pointer as it came.
struct ItemClick {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::optional<ui::screen::ScreenPoint> pointer;
};

// Where on the display a click on the item was (pixels), and how many pixels the host counts as one.
struct ClickPlace {
    std::int64_t x = 0;
    std::int64_t y = 0;
    double factor = 1;
    bool operator==(const ClickPlace&) const = default;
};

// A tray drawn at a scale may send its own unscaled pixels. When the point sent, taken 1, `scale`, 2 or
// 3 times, lands on the item under the pointer, the click was at the pointer; otherwise (no pointer
// known, the pointer elsewhere, as at a click from the keyboard) it was at the point as sent.
ClickPlace clickPlace(const ItemClick& click, float scale);

// Where the top left of a panel `width` by `height` pixels goes for a click on the item: centred across on
// the click's place and just below it, or above it when the place is in the lower half of its screen;
// always whole on the screen that holds the place (or the nearest one), whatever the host sent.
std::pair<int, int> panelOrigin(const ItemClick& click, int width, int height,
                                const std::vector<ui::screen::ScreenArea>& screens, float scale = 1);

class MenuBarItem {
public:
    // The window of the panel hanging from the item.
    static constexpr const char* panelId = "menu-bar panel";
    // The application's panel window, which shows the same panel: only one of the two shows at a time.
    static constexpr const char* windowId = "panel";

    // `pointer` says where the display has the pointer now.
    MenuBarItem(platform::MainLoop& loop, platform::Clock& clock, ui::screen::WindowHost& host,
                platform::TrayItemOptions options = {},
                std::function<std::optional<ui::screen::ScreenPoint>()> pointer = ui::screen::pointerOnScreen);

    platform::TrayItem& tray() { return tray_; }

    // The label as the model has it now; the tray hears of it only when the mark or the percentage changed.
    void show(const MenuBarLabel& label);
    // A click on the item at a point the host sent: opens the panel below it, or closes the panel; brings
    // the panel window forward where that shows.
    void clicked(std::int64_t x, std::int64_t y);
    // Closes the hanging panel, as the application does once its panel window shows.
    void hide();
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
    std::function<std::optional<ui::screen::ScreenPoint>()> pointer_;
    std::optional<Mark> mark_;
    std::optional<std::string> percent_;
    std::map<Mark, std::vector<platform::TrayPixmap>> icons_;
    ItemClick click_;
    bool closing_ = false;
    bool escaping_ = false;
    // When the panel last lost the focus, and where the pointer was then.
    std::optional<platform::Date> closedAt_;
    std::optional<ui::screen::ScreenPoint> closedWith_;
};

}  // namespace velto::connect
