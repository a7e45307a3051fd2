#include "VeltoConnect/app/MenuBarItem.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <climits>
#include <memory>
#include <optional>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/ui/Node.h"
#include "Platform/ui/screen/WindowHost.h"
#include "tests/support/TempDir.h"
#include "tests/support/display/XvfbServer.h"

namespace velto::connect {
namespace {

using ui::screen::ScreenArea;

// A 1280 by 1024 screen and, to its right, a 1920 by 1080 one whose work area starts below a 30 px bar.
const std::vector<ScreenArea> twoScreens{{0, 0, 1280, 1024}, {1280, 30, 1920, 1050}};

TEST(PanelOrigin, HangsBelowOrAboveThePointAndStaysWholeOnItsScreen) {
    const struct {
        const char* what;
        std::int64_t x, y;
        int width, height;
        std::vector<ScreenArea> screens;
        std::pair<int, int> origin;
    } cases[] = {
        {"a point in a top bar: below it, centred", 640, 12, 320, 500, twoScreens, {480, 16}},
        {"a point in a bottom bar: above it", 640, 1010, 320, 500, twoScreens, {480, 506}},
        {"a point at the left edge: pushed right onto the screen", 3, 12, 320, 500, twoScreens, {0, 16}},
        {"a point at the right edge of the second screen", 3199, 12, 320, 500, twoScreens, {2880, 34}},
        {"the second screen's bottom right corner", 3199, 1079, 320, 500, twoScreens, {2880, 575}},
        {"zero, as hosts that don't know send", 0, 0, 320, 500, twoScreens, {0, 4}},
        {"left of every screen: the nearest one", -5000, 300, 320, 500, twoScreens, {0, 304}},
        {"far below every screen: above the bottom edge", 1500, 90000, 320, 500, twoScreens, {1340, 576}},
        {"the largest coordinates a host can send", INT32_MAX, INT32_MAX, 320, 500, twoScreens, {2880, 576}},
        {"the smallest ones", INT32_MIN, INT32_MIN, 320, 500, twoScreens, {0, 4}},
        {"a panel taller than the screen keeps its top on it", 640, 1010, 320, 5000, twoScreens, {480, 0}},
        {"a panel wider than the screen keeps its left on it", 640, 12, 4000, 500, twoScreens, {0, 16}},
        {"no screen known: the point, never off the top left", -40, -40, 320, 500, {}, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(panelOrigin({c.x, c.y, std::nullopt}, c.width, c.height, c.screens), c.origin) << c.what;
}

// A 2560 by 1600 screen whose tray, at the top, draws at scale 2: a click at pixel (2310, 27) comes as
// the tray's own (1155, 13); the panel is 640 pixels wide.
TEST(PanelOrigin, HangsUnderTheIconWhateverScaleTheTraySendsItsPointIn) {
    using ui::screen::ScreenPoint;
    const std::vector<ScreenArea> scaledTwice{{0, 0, 2560, 1600}};
    const struct {
        const char* what;
        ItemClick click;
        float scale;
        std::pair<int, int> origin;
    } cases[] = {
        {"the tray's unscaled point, the pointer on the icon near the right end", {1155, 13, ScreenPoint{2310, 27}}, 2, {1920, 31}},
        {"the same in the middle of the bar", {700, 13, ScreenPoint{1400, 27}}, 2, {1080, 31}},
        {"a tray at scale 2 beside an unscaled application", {700, 13, ScreenPoint{1400, 27}}, 1, {1080, 31}},
        {"a tray at the application's own scale of 1.5", {1000, 20, ScreenPoint{1500, 30}}, 1.5f, {1180, 34}},
        {"the pointer a little off the doubled point: the pointer", {700, 13, ScreenPoint{1420, 40}}, 2, {1100, 44}},
        {"the screen's pixels, as an unscaled tray sends them", {1400, 27, ScreenPoint{1402, 27}}, 2, {1082, 31}},
        {"near the top left corner, where both readings lie close", {20, 13, ScreenPoint{40, 27}}, 2, {0, 31}},
        {"no pointer known: the point as sent", {700, 13, std::nullopt}, 2, {380, 17}},
        {"the pointer elsewhere, as at a click from the keyboard: the point as sent", {700, 13, ScreenPoint{300, 900}}, 2, {380, 17}},
        {"an unscaled tray at the bottom: above the pointer", {1155, 1590, ScreenPoint{1150, 1592}}, 2, {830, 1088}},
        {"a scaled tray at the bottom: above it, though its own point is in the upper half", {640, 795, ScreenPoint{1280, 1590}}, 2, {960, 1086}},
        {"the largest point a host can send, the pointer far from it", {INT32_MAX, INT32_MAX, ScreenPoint{100, 10}}, 2, {1920, 1096}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(panelOrigin(c.click, 640, 500, scaledTwice, c.scale), c.origin) << c.what;
    // How many pixels the tray counts as one, for how far its item reaches.
    EXPECT_EQ(clickPlace({1155, 13, ScreenPoint{2310, 27}}, 2), (ClickPlace{2310, 27, 2}));
    EXPECT_EQ(clickPlace({1155, 13, ScreenPoint{300, 900}}, 2), (ClickPlace{1155, 13, 1}));
}

// The item with its two panels in real windows under Xvfb, on a manual clock, with the pointer where the
// test puts it. The hanging panel closes here as it does when it loses the focus.
struct ItemClicks : ::testing::Test {
    void SetUp() override {
        const velto::test::XvfbServer& server = velto::test::sharedXvfb();
        if (!server.running()) GTEST_SKIP() << "No X server for drawing windows: " << server.problem();
        display_ = std::make_unique<velto::test::UseDisplay>(server);
        item.emplace(loop, clock, host, platform::TrayItemOptions{}, [this] { return pointer; });
        host.add({.id = MenuBarItem::panelId,
                  .root = [] { return ui::Text("Hanging"); },
                  .closed =
                      [this] {
                          if (item) item->panelClosed();
                      },
                  .undecorated = true});
        host.add({.id = MenuBarItem::windowId, .root = [] { return ui::Text("Window"); }});
    }
    void TearDown() override {
        host.close(MenuBarItem::panelId);
        host.close(MenuBarItem::windowId);
        item.reset();
        display_.reset();
    }
    // Where the display has the pointer as the item asks.
    void at(std::optional<ui::screen::ScreenPoint> place) { pointer = place; }
    bool hanging() const { return host.isOpen(MenuBarItem::panelId); }

    std::unique_ptr<velto::test::UseDisplay> display_;
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date::fromUnix(1741082400)};
    ui::screen::WindowHost host{loop, clock};
    std::optional<ui::screen::ScreenPoint> pointer;
    std::optional<MenuBarItem> item;
};

// A press that takes the focus from the open panel closes it before the host's click arrives: a click that
// soon is that press's own only when the pointer was on the icon as the focus went.
TEST_F(ItemClicks, AClickSoonAfterTheFocusWentIsTheOneThatTookItOnlyWhenThePressWasOnTheIcon) {
    using ui::screen::ScreenPoint;
    const ScreenPoint icon{1400, 27};
    const struct {
        const char* what;
        std::optional<ScreenPoint> whenFocusWent;
        double later;
        bool opens;
    } cases[] = {
        {"pressed on the icon: its own click", icon, 0.1, false},
        {"pressed on the icon's label, released on the icon", ScreenPoint{1430, 30}, 0.1, false},
        {"pressed elsewhere, then on the icon at once", ScreenPoint{500, 700}, 0.1, true},
        {"pressed elsewhere on the bar", ScreenPoint{1200, 27}, 0.3, true},
        {"no pointer known as the focus went", std::nullopt, 0.1, false},
        {"on the icon, but long before", icon, 0.6, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        at(icon);
        item->clicked(icon.x, icon.y);
        ASSERT_TRUE(hanging());
        at(c.whenFocusWent);
        host.close(MenuBarItem::panelId);
        clock.advance(platform::Duration(c.later));
        at(icon);
        item->clicked(icon.x, icon.y);
        EXPECT_EQ(hanging(), c.opens);
        item->hide();
    }
    // An Escape kept the focus: the next click opens the panel again.
    item->clicked(icon.x, icon.y);
    item->escaped();
    host.close(MenuBarItem::panelId);
    item->clicked(icon.x, icon.y);
    EXPECT_TRUE(hanging());
    // A click while it hangs closes it, and the next one opens it.
    item->clicked(icon.x, icon.y);
    EXPECT_FALSE(hanging());
    item->clicked(icon.x, icon.y);
    EXPECT_TRUE(hanging());
}

// With the panel window on screen a click on the item brings that window forward: no second panel.
TEST_F(ItemClicks, OnePanelShowsAtATime) {
    ASSERT_TRUE(host.open(MenuBarItem::windowId));
    item->clicked(640, 28);
    EXPECT_FALSE(hanging());
    EXPECT_TRUE(host.isOpen(MenuBarItem::windowId));
    host.close(MenuBarItem::windowId);
    item->clicked(640, 28);
    EXPECT_TRUE(hanging());
    // The application hides the hanging one as its window shows; a click then opens it again at once.
    item->hide();
    EXPECT_FALSE(hanging());
    item->clicked(640, 28);
    EXPECT_TRUE(hanging());
}

// The pixmap as a Cairo image, to write as PNG.
void writePng(const platform::TrayPixmap& pixmap, const std::filesystem::path& png) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixmap.width, pixmap.height);
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < pixmap.height; ++y)
        for (int x = 0; x < pixmap.width; ++x) {
            const std::uint32_t p = pixmap.pixels[static_cast<std::size_t>(y * pixmap.width + x)];
            const std::uint32_t a = p >> 24;
            auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            const std::uint32_t out = (a << 24) | (pre((p >> 16) & 0xFF) << 16) | (pre((p >> 8) & 0xFF) << 8) | pre(p & 0xFF);
            std::memcpy(data + y * stride + x * 4, &out, 4);
        }
    cairo_surface_mark_dirty(image);
    EXPECT_EQ(cairo_surface_write_to_png(image, png.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(image);
}

TEST(TrayIcon, EachMarkIsDrawnAtEachSizeAndTheMarksDiffer) {
    const std::pair<Mark, const char*> marks[] = {{Mark::filled, "filled"}, {Mark::outline, "outline"}, {Mark::warning, "warning"}};
    for (int px : trayIconSizes) {
        std::vector<platform::TrayPixmap> drawn;
        for (const auto& [mark, name] : marks) {
            auto icon = trayIcon(mark, px);
            ASSERT_TRUE(icon.valid()) << name << " " << px;
            EXPECT_EQ(icon.width, px);
            EXPECT_EQ(icon.height, px);
            // The corners stay clear, the middle holds the mark.
            EXPECT_EQ(icon.pixels.front() >> 24, 0u) << name << " " << px;
            EXPECT_EQ(icon.pixels.back() >> 24, 0u) << name << " " << px;
            int seen = 0;
            for (auto p : icon.pixels) seen += (p >> 24) > 128 ? 1 : 0;
            EXPECT_GT(seen, px * px / 10) << name << " " << px;
            writePng(icon, test::binaryDir() / ("tray-icon-" + std::string(name) + "-" + std::to_string(px) + ".png"));
            drawn.push_back(std::move(icon));
        }
        EXPECT_NE(drawn[0], drawn[1]) << px;
        EXPECT_NE(drawn[1], drawn[2]) << px;
    }
}

TEST(TrayIcon, ADesktopScaledUpIsOfferedTheSizesScaledToo) {
    const struct {
        float scale;
        std::vector<int> sizes;
    } cases[] = {{1, {16, 22, 24, 32, 48}},
                 {0, {16, 22, 24, 32, 48}},
                 {2, {16, 22, 24, 32, 44, 48, 64, 96}},
                 {1.5f, {16, 22, 24, 32, 33, 36, 48, 72}}};
    for (const auto& c : cases) EXPECT_EQ(trayIconSizesAt(c.scale), c.sizes) << c.scale;
}

TEST(TrayLook, CarriesThePercentageAndTheSpokenWords) {
    auto look = trayLook(MenuBarLabel{Mark::filled, "82%", std::nullopt}, {});
    EXPECT_EQ(look.title, "Velto Connect \u2014 82%");
    EXPECT_EQ(look.label, "82%");
    EXPECT_EQ(look.toolTip, "5-hour limit 82% used");

    auto bare = trayLook(MenuBarLabel{Mark::warning, std::nullopt, "Needs attention"}, {});
    EXPECT_EQ(bare.title, "Velto Connect");
    EXPECT_EQ(bare.label, "");
    EXPECT_EQ(bare.toolTip, "");
    // The room the label takes stays the same whatever it says.
    EXPECT_EQ(look.labelGuide, bare.labelGuide);
}

}  // namespace
}  // namespace velto::connect
