/*
 * Turns a premultiplied image into straight-alpha pixels and those pixels into the byte stream for
 * tray hosts. The conversion reports bad input by returning a pixmap without pixels, which the
 * validity check then rejects, so callers check that before sending bytes.
 */
#include "Platform/tray/TrayPixmap.h"

#include <algorithm>
#include <cstring>

namespace velto::platform {

bool TrayPixmap::valid() const {
    // The sign tests come first so that the casts to an unsigned type only see positive numbers.
    return width > 0 && height > 0 && width <= 4096 && height <= 4096 &&
           pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

TrayPixmap TrayPixmap::fromPremultiplied(std::int32_t width, std::int32_t height, int stride,
                                         const unsigned char* data) {
    TrayPixmap out{width, height, {}};
    // The asked size is kept but no pixels are added, so valid() is false.
    if (width <= 0 || height <= 0 || !data || stride < width * 4) return out;
    out.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y) {
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint32_t p;
            std::memcpy(&p, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
            std::uint32_t a = p >> 24;
            // Fully transparent pixels skip the division below, which would divide by zero.
            if (a == 0) {
                out.pixels.push_back(0);
                continue;
            }
            // Adding a / 2 rounds to nearest: c = 64 with a = 128 gives (16320 + 64) / 128 = 128.
            // The cap covers a component larger than its alpha.
            auto straight = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
            std::uint32_t r = straight((p >> 16) & 0xff);
            std::uint32_t g = straight((p >> 8) & 0xff);
            std::uint32_t b = straight(p & 0xff);
            out.pixels.push_back(a << 24 | r << 16 | g << 8 | b);
        }
    }
    return out;
}

std::vector<std::uint8_t> TrayPixmap::networkBytes() const {
    std::vector<std::uint8_t> out;
    out.reserve(pixels.size() * 4);
    for (std::uint32_t p : pixels) {
        out.push_back(static_cast<std::uint8_t>(p >> 24));
        out.push_back(static_cast<std::uint8_t>(p >> 16));
        out.push_back(static_cast<std::uint8_t>(p >> 8));
        out.push_back(static_cast<std::uint8_t>(p));
    }
    return out;
}

}  // namespace velto::platform
