#include "VeltoConnect/away/PhoneCode.h"

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "Platform/foundation/LazyLibrary.h"

namespace velto::connect {

namespace {

#define VELTO_QR_CALLS(X) X(QRinput_new2) X(QRinput_free) X(QRinput_append) X(QRcode_encodeInput) X(QRcode_free)
VELTO_LAZY_CALLS(QrCalls, VELTO_QR_CALLS)

// One light module on every side, so the code reads even where the frame around it is dark.
constexpr int margin = 1;
// A bitmap larger than this per side is refused rather than allocated.
constexpr double largestSide = 8192;

}  // namespace

std::optional<ui::Node> qrCodeImage(std::string_view text, double size) {
    if (!std::isfinite(size) || size < 0) return std::nullopt;
    const QrCalls* qr = platform::lazyCalls<QrCalls>("libqrencode.so.4");
    if (!qr) return std::nullopt;
    // The input is built by hand so that an empty text still gives a (smallest) code.
    std::unique_ptr<QRinput, decltype(qr->QRinput_free)> input(qr->QRinput_new2(0, QR_ECLEVEL_M), qr->QRinput_free);
    if (!input) return std::nullopt;
    if (!text.empty() && qr->QRinput_append(input.get(), QR_MODE_8, static_cast<int>(text.size()),
                                        reinterpret_cast<const unsigned char*>(text.data())) != 0)
        return std::nullopt;
    std::unique_ptr<QRcode, decltype(qr->QRcode_free)> code(qr->QRcode_encodeInput(input.get()), qr->QRcode_free);
    if (!code) return std::nullopt;

    const int natural = code->width + 2 * margin;
    const double factor = std::max(1.0, std::floor(2 * size / natural));
    if (factor * natural > largestSide) return std::nullopt;
    const int scale = static_cast<int>(factor);
    const int side = natural * scale;

    auto pixels = std::make_shared<ui::Pixels>();
    pixels->width = pixels->height = side;
    pixels->rgba.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4, 255);
    for (int my = 0; my < code->width; ++my)
        for (int mx = 0; mx < code->width; ++mx) {
            if (!(code->data[my * code->width + mx] & 1)) continue;
            for (int y = (my + margin) * scale; y < (my + margin + 1) * scale; ++y)
                for (int x = (mx + margin) * scale; x < (mx + margin + 1) * scale; ++x) {
                    std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(side) + static_cast<std::size_t>(x)) * 4;
                    pixels->rgba[at] = pixels->rgba[at + 1] = pixels->rgba[at + 2] = 0;
                }
        }
    const float points = static_cast<float>(size);
    return ui::Image(std::move(pixels)).frame(points, points);
}

}  // namespace velto::connect
