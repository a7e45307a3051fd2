#include "VeltoConnect/app/MenuBarItem.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/ui/screen/FontBook.h"
#include "Platform/ui/screen/Symbols.h"
#include "Platform/ui/screen/WindowHost.h"

namespace velto::connect {

namespace {

// A click on the item takes the focus from its open panel, which closes before the click arrives: a
// click this soon after, with the pointer on the item when the focus went, is the one that closed it.
constexpr platform::Duration focusTakenBy{0.5};

// How far from a point on the item the item may reach, in the tray's own pixels: an icon with its label.
constexpr double itemReach = 48;

// The gap between the point and the panel.
constexpr std::int64_t gap = 4;

// Light marks for the dark panels most desktops have, with a rim that keeps them seen on light ones.
constexpr ui::screen::Rgba markColour{0.96f, 0.96f, 0.96f, 1};
constexpr ui::screen::Rgba warningColour{1.0f, 0.75f, 0.1f, 1};
constexpr ui::screen::Rgba shadowColour{0, 0, 0, 0.45f};

std::int64_t clampTo(std::int64_t value, std::int64_t low, std::int64_t high) { return std::max(low, std::min(value, high)); }

// How far the point lies outside the area, squared; 0 inside. In doubles: the squares of the coordinates
// a host may send don't fit an integer.
double distance(const ui::screen::ScreenArea& area, std::int64_t x, std::int64_t y) {
    const auto dx = static_cast<double>(x - clampTo(x, area.x, std::int64_t{area.x} + area.width - 1));
    const auto dy = static_cast<double>(y - clampTo(y, area.y, std::int64_t{area.y} + area.height - 1));
    return dx * dx + dy * dy;
}

}  // namespace

platform::TrayPixmap trayIcon(Mark mark, int px) {
    static const ui::screen::FontBook fonts;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px, px);
    cairo_t* cr = cairo_create(image);
    const std::string name(markSymbol(mark));
    const float centre = static_cast<float>(px) / 2;
    const float size = static_cast<float>(px) * 0.78f;
    // A thin dark rim all round, then the mark.
    const float rim = std::max(1.0f, static_cast<float>(px) / 24);
    for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
        ui::screen::drawSymbol(cr, fonts, name, centre + rim * static_cast<float>(dx), centre + rim * static_cast<float>(dy), size,
                               shadowColour, true, 0);
    ui::screen::drawSymbol(cr, fonts, name, centre, centre, size, mark == Mark::warning ? warningColour : markColour, true, 0);
    cairo_destroy(cr);
    cairo_surface_flush(image);
    auto out = platform::TrayPixmap::fromPremultiplied(px, px, cairo_image_surface_get_stride(image),
                                                       cairo_image_surface_get_data(image));
    cairo_surface_destroy(image);
    return out;
}

std::vector<int> trayIconSizesAt(float scale) {
    std::vector<int> sizes(trayIconSizes.begin(), trayIconSizes.end());
    if (scale > 1)
        for (int px : trayIconSizes) sizes.push_back(static_cast<int>(std::lround(static_cast<float>(px) * scale)));
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

std::vector<ui::Pixels> windowIcon(float scale) {
    std::vector<int> sizes{16, 24, 32, 48, 64};
    if (scale > 1)
        for (int px : {32, 48, 64}) sizes.push_back(static_cast<int>(std::lround(static_cast<float>(px) * scale)));
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    std::vector<ui::Pixels> out;
    for (int px : sizes) {
        const platform::TrayPixmap drawn = trayIcon(Mark::filled, px);
        ui::Pixels icon{drawn.width, drawn.height, {}};
        icon.rgba.reserve(drawn.pixels.size() * 4);
        for (std::uint32_t argb : drawn.pixels)
            for (int shift : {16, 8, 0, 24}) icon.rgba.push_back(static_cast<std::uint8_t>((argb >> shift) & 0xFF));
        out.push_back(std::move(icon));
    }
    return out;
}

platform::TrayLook trayLook(const MenuBarLabel& label, std::vector<platform::TrayPixmap> icon) {
    platform::TrayLook look;
    look.icon = std::move(icon);
    look.title = label.windowTitle();
    look.label = label.percent.value_or("");
    look.labelGuide = "100%";
    // Hosts show the tooltip's title before its text: the percentage is said once, in the text, in the
    // label's own spoken words.
    look.toolTipTitle = "Velto Connect";
    look.toolTip = label.percent ? "5-hour limit " + *label.percent + " used" : std::string();
    return look;
}

ClickPlace clickPlace(const ItemClick& click, float scale) {
    ClickPlace sent{click.x, click.y, 1};
    if (!click.pointer) return sent;
    const auto px = static_cast<double>(click.pointer->x), py = static_cast<double>(click.pointer->y);
    std::optional<double> found;
    double nearest = 0;
    for (double factor : {1.0, static_cast<double>(scale), 2.0, 3.0}) {
        if (!(factor >= 1)) continue;
        const double off = std::max(std::abs(static_cast<double>(click.x) * factor - px), std::abs(static_cast<double>(click.y) * factor - py));
        if (off <= itemReach * factor && (!found || off < nearest)) {
            found = factor;
            nearest = off;
        }
    }
    if (!found) return sent;
    return {click.pointer->x, click.pointer->y, *found};
}

std::pair<int, int> panelOrigin(const ItemClick& click, int width, int height,
                                const std::vector<ui::screen::ScreenArea>& screens, float scale) {
    const ClickPlace place = clickPlace(click, scale);
    std::int64_t x = place.x, y = place.y;
    ui::screen::ScreenArea screen{0, 0, std::max(width, 1), std::max(height, 1)};
    if (!screens.empty())
        screen = *std::min_element(screens.begin(), screens.end(), [&](const auto& a, const auto& b) {
            return distance(a, x, y) < distance(b, x, y);
        });
    const std::int64_t left = screen.x, top = screen.y;
    const std::int64_t right = left + screen.width, bottom = top + screen.height;
    // A point beyond the screen counts as its nearest edge.
    x = clampTo(x, left, right);
    y = clampTo(y, top, bottom);
    std::int64_t ox = x - width / 2;
    std::int64_t oy = y - top < screen.height / 2 ? y + gap : y - gap - height;
    // Whole on the screen; a panel larger than the screen keeps its top left on it.
    ox = std::max(left, std::min(ox, right - width));
    oy = std::max(top, std::min(oy, bottom - height));
    return {static_cast<int>(ox), static_cast<int>(oy)};
}

MenuBarItem::MenuBarItem(platform::MainLoop& loop, platform::Clock& clock, ui::screen::WindowHost& host,
                         platform::TrayItemOptions options, std::function<std::optional<ui::screen::ScreenPoint>()> pointer)
    : clock_(clock), host_(host), tray_(loop, clock, std::move(options)), pointer_(std::move(pointer)) {
    tray_.onClick([this](platform::TrayClick, std::int32_t x, std::int32_t y) { clicked(x, y); });
}

void MenuBarItem::show(const MenuBarLabel& label) {
    if (mark_ == label.mark && percent_ == label.percent) return;
    mark_ = label.mark;
    percent_ = label.percent;
    auto& icon = icons_[label.mark];
    if (icon.empty())
        for (int px : trayIconSizesAt(host_.scale())) icon.push_back(trayIcon(label.mark, px));
    tray_.show(trayLook(label, icon));
}

void MenuBarItem::clicked(std::int64_t x, std::int64_t y) {
    const ItemClick click{x, y, pointer_ ? pointer_() : std::nullopt};
    if (host_.isOpen(panelId)) {
        hide();
        return;
    }
    // The panel already shows, in its window: the click brings that forward rather than hanging another.
    if (host_.isOpen(windowId)) {
        closedAt_.reset();
        host_.open(windowId);
        return;
    }
    if (closedAt_ && clock_.now() - *closedAt_ < focusTakenBy) {
        // The press that took the focus was on the item when the pointer was then where this click says the
        // item is, or where the pointer is now; without the pointer's places, a click this soon is taken
        // for that press.
        bool pressOnItem = !closedWith_ || !click.pointer;
        if (!pressOnItem) {
            const ClickPlace place = clickPlace(click, host_.scale());
            const double reach = itemReach * place.factor;
            auto near = [&](std::int64_t ax, std::int64_t ay) {
                return std::abs(static_cast<double>(closedWith_->x - ax)) <= reach &&
                       std::abs(static_cast<double>(closedWith_->y - ay)) <= reach;
            };
            pressOnItem = near(place.x, place.y) || near(click.pointer->x, click.pointer->y);
        }
        closedAt_.reset();
        if (pressOnItem) return;
    }
    click_ = click;
    host_.open(panelId);
}

void MenuBarItem::hide() {
    closing_ = true;
    host_.close(panelId);
    closing_ = false;
}

void MenuBarItem::panelClosed() {
    // Only a panel that lost the focus may have lost it to a click on the item, which then must not open it.
    if (closing_ || escaping_) {
        closedAt_.reset();
    } else {
        closedAt_ = clock_.now();
        closedWith_ = pointer_ ? pointer_() : std::nullopt;
    }
    escaping_ = false;
}

std::pair<int, int> MenuBarItem::origin(int width, int height) const {
    return panelOrigin(click_, width, height, ui::screen::workAreas(), host_.scale());
}

}  // namespace velto::connect
