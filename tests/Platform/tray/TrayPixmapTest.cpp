/*
 * Checks the pixel work behind the tray icon: turning premultiplied pixels into straight alpha,
 * reading rows by their stride, writing the bytes that go over the bus, and telling a complete
 * pixmap from a broken one. The inputs are small enough to work out by hand.
 */
#include "Platform/tray/TrayPixmap.h"

#include <gtest/gtest.h>

#include <cstring>

namespace velto::platform {
namespace {

struct PremultipliedCase {
    const char* name;
    std::uint32_t premultiplied;
    std::uint32_t straight;
};

TEST(TrayPixmap, TakesPremultipliedPixelsBackToStraightAlpha) {
    // Each colour is multiplied by 255, divided by the alpha and rounded: 1 at alpha 3 gives 85,
    // which is 0x55. Results above 255 are capped, as for 0xFF at alpha 0x10. With alpha 0 the
    // whole pixel becomes 0.
    const PremultipliedCase cases[] = {
        {"clear", 0x00000000, 0x00000000},
        {"clear with stray colour", 0x00112233, 0x00000000},
        {"opaque", 0xFF336699, 0xFF336699},
        {"half white", 0x80808080, 0x80FFFFFF},
        {"half red", 0x80800000, 0x80FF0000},
        {"faint grey rounds", 0x03010101, 0x03555555},
        {"colour above alpha is clamped", 0x10FF0000, 0x10FF0000},
    };
    for (const auto& c : cases) {
        TrayPixmap p = TrayPixmap::fromPremultiplied(1, 1, 4, reinterpret_cast<const unsigned char*>(&c.premultiplied));
        ASSERT_EQ(p.pixels.size(), 1u) << c.name;
        EXPECT_EQ(p.pixels[0], c.straight) << c.name << std::hex << " got " << p.pixels[0];
    }
}

TEST(TrayPixmap, ReadsRowsByStrideAndSkipsThePadding) {
    // Two rows of two pixels, each row padded to 12 bytes.
    unsigned char data[24];
    // The filler makes a padding byte read as a pixel show up in the result.
    std::memset(data, 0xEE, sizeof data);
    const std::uint32_t row0[] = {0xFF000001, 0xFF000002};
    const std::uint32_t row1[] = {0xFF000003, 0xFF000004};
    std::memcpy(data, row0, 8);
    std::memcpy(data + 12, row1, 8);
    TrayPixmap p = TrayPixmap::fromPremultiplied(2, 2, 12, data);
    EXPECT_EQ(p.pixels, (std::vector<std::uint32_t>{0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004}));
    EXPECT_TRUE(p.valid());
    // A stride too short for a row gives an empty pixmap rather than reading past the rows.
    EXPECT_FALSE(TrayPixmap::fromPremultiplied(2, 2, 4, data).valid());
}

TEST(TrayPixmap, SendsEachPixelAsAlphaRedGreenBlueBytes) {
    TrayPixmap p{2, 1, {0x80FF4020, 0x01020304}};
    EXPECT_EQ(p.networkBytes(), (std::vector<std::uint8_t>{0x80, 0xFF, 0x40, 0x20, 0x01, 0x02, 0x03, 0x04}));
}

TEST(TrayPixmap, IsValidOnlyWithAPixelForEveryPlace) {
    EXPECT_TRUE((TrayPixmap{2, 2, std::vector<std::uint32_t>(4)}.valid()));
    EXPECT_FALSE((TrayPixmap{2, 2, std::vector<std::uint32_t>(3)}.valid()));
    // No pixels for 0 by 0, and 4 for -1 by -4, both match the product of the sides, so the sides
    // themselves must be positive.
    EXPECT_FALSE((TrayPixmap{0, 0, {}}.valid()));
    EXPECT_FALSE((TrayPixmap{-1, -4, std::vector<std::uint32_t>(4)}.valid()));
}

}  // namespace
}  // namespace velto::platform
