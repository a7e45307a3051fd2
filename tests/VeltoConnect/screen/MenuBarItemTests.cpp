#include "VeltoConnect/app/MenuBarItem.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <climits>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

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
        EXPECT_EQ(panelOrigin(c.x, c.y, c.width, c.height, c.screens), c.origin) << c.what;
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
