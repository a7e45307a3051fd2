#pragma once
// The QR code that a phone's camera opens.

#include <optional>
#include <string_view>

#include "Platform/ui/Node.h"

namespace velto::connect {

// An image node of `size` by `size` points holding the code of the text's bytes (error correction M),
// each module a whole number of pixels, about two pixels a point. None when it can't be made.
std::optional<ui::Node> qrCodeImage(std::string_view text, double size);

}  // namespace velto::connect
