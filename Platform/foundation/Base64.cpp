/*
 * Turns bytes into padded Base64 text and back, three bytes against four characters, by way of a
 * 24-bit group held in an integer. Both directions rest on one alphabet string: encoding indexes
 * it, and decoding looks characters up in a reverse table built from it at compile time.
 */
#include "Platform/foundation/Base64.h"

#include <array>
#include <cstdint>

namespace velto::platform {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Filled with -1 first, so a byte outside the alphabet, "=" included, reads as negative.
constexpr std::array<std::int8_t, 256> digits = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}();

}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Goes through unsigned char, since a negative char would spread its sign bits over the whole
    // group.
    auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out += alphabet[group >> 18 & 63];
        out += alphabet[group >> 12 & 63];
        out += alphabet[group >> 6 & 63];
        out += alphabet[group & 63];
    }
    const std::size_t left = bytes.size() - i;
    if (left > 0) {
        // Missing bytes count as zero bits: the single byte "M" (0x4D) gives "TQ==".
        const std::uint32_t group = byte(i) << 16 | (left == 2 ? byte(i + 1) << 8 : 0);
        out += alphabet[group >> 18 & 63];
        out += alphabet[group >> 12 & 63];
        out += left == 2 ? alphabet[group >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    // The size is a multiple of four here, so a text that isn't empty has a second-last character
    // to look at.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const std::size_t real = last ? 4 - padding : 4;
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            std::int8_t d = 0;
            if (k < real) {
                d = digits[static_cast<unsigned char>(text[i + k])];
                if (d < 0) return std::nullopt;
            }
            group = group << 6 | static_cast<std::uint32_t>(d);
        }
        // Bits the padding stands in for must be zero, or two texts would decode alike.
        if (last && padding == 1 && (group & 0xff) != 0) return std::nullopt;
        // "TR==" makes the group 0x4D1000 and is refused, while "TQ==" makes 0x4D0000 and gives
        // "M".
        if (last && padding == 2 && (group & 0xffff) != 0) return std::nullopt;
        out += static_cast<char>(group >> 16 & 0xff);
        if (real > 2) out += static_cast<char>(group >> 8 & 0xff);
        if (real > 3) out += static_cast<char>(group & 0xff);
    }
    return out;
}

}  // namespace velto::platform
