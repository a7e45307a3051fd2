/*
 * Turns bytes into hex text, appending to a string reserved at its final size.
 */
#include "Platform/foundation/Hex.h"

namespace velto::platform {

void appendHex(std::string& out, unsigned char byte, HexCase letters) {
    // For 0xA7 the shift gives 10 and the mask 7: "a7".
    out += hexDigit(byte >> 4, letters);
    out += hexDigit(byte & 15, letters);
}

std::string hexEncoded(std::string_view bytes, HexCase letters) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char byte : bytes) appendHex(out, static_cast<unsigned char>(byte), letters);
    return out;
}

}  // namespace velto::platform
