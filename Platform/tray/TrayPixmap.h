#pragma once
// One size of a tray item's icon, as its caller drew it.

#include <cstdint>
#include <vector>

namespace velto::platform {

struct TrayPixmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Row by row from the top left, each pixel 0xAARRGGBB with straight (not premultiplied) alpha.
    std::vector<std::uint32_t> pixels;

    bool operator==(const TrayPixmap&) const = default;

    // Has a positive size and one pixel for each place.
    bool valid() const;

    // From a premultiplied ARGB32 image in the machine's byte order, `stride` bytes a row (the form of a
    // Cairo image surface's data).
    static TrayPixmap fromPremultiplied(std::int32_t width, std::int32_t height, int stride,
                                        const unsigned char* data);

    // The bytes tray hosts read: A, R, G and B of each pixel in turn (network byte order).
    std::vector<std::uint8_t> networkBytes() const;
};

}  // namespace velto::platform
