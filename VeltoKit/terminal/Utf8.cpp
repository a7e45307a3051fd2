/*
 * Converts between scalars and UTF-8 bytes, with U+FFFD as the answer to ill-formed input.
 * Decoding one character rests on wellFormedLength, which checks lead and continuation bytes
 * itself; cleaning a whole text is left to the platform's routine.
 */
#include "VeltoKit/terminal/Utf8.h"

#include "Platform/foundation/Utf8.h"

namespace velto::kit {

namespace {

// Length of the well-formed character at the start of [p, end), or 0 with `bad` set to the length of
// the maximal ill-formed part (at least 1).
std::size_t wellFormedLength(const std::uint8_t* p, const std::uint8_t* end, char32_t& scalar, std::size_t& bad) {
    const std::uint8_t lead = p[0];
    bad = 1;
    if (lead < 0x80) {
        scalar = lead;
        return 1;
    }
    std::size_t length;
    // Limits for the second byte. E0 and F0 raise the lower one to shut out overlong forms, ED
    // lowers the upper one to shut out surrogates, and F4 lowers it to stop at U+10FFFF.
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        scalar = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        scalar = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        scalar = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        // Input that ends early: E2 82 and no more stops at i = 2, so `bad` is 2.
        if (p + i >= end) {
            bad = i;
            return 0;
        }
        const std::uint8_t b = p[i];
        if (b < low || b > high) {
            bad = i;
            return 0;
        }
        // The narrowed limits hold for the second byte alone.
        low = 0x80;
        high = 0xBF;
        scalar = scalar << 6 | (b & 0x3F);
    }
    return length;
}

}  // namespace

// Expects a valid scalar, as surrogates and values past U+10FFFF are not looked for. U+20AC takes
// the three-byte branch and gives E2 82 AC.
std::size_t encodeUtf8(char32_t s, char* out) {
    if (s < 0x80) {
        out[0] = static_cast<char>(s);
        return 1;
    }
    if (s < 0x800) {
        out[0] = static_cast<char>(0xC0 | s >> 6);
        out[1] = static_cast<char>(0x80 | (s & 0x3F));
        return 2;
    }
    if (s < 0x10000) {
        out[0] = static_cast<char>(0xE0 | s >> 12);
        out[1] = static_cast<char>(0x80 | (s >> 6 & 0x3F));
        out[2] = static_cast<char>(0x80 | (s & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | s >> 18);
    out[1] = static_cast<char>(0x80 | (s >> 12 & 0x3F));
    out[2] = static_cast<char>(0x80 | (s >> 6 & 0x3F));
    out[3] = static_cast<char>(0x80 | (s & 0x3F));
    return 4;
}

void appendUtf8(std::string& out, char32_t s) {
    char bytes[4];
    out.append(bytes, encodeUtf8(s, bytes));
}

char32_t decodeOneUtf8(const std::uint8_t* bytes, std::size_t count) {
    if (count == 0) return kReplacementCharacter;
    char32_t scalar = 0;
    std::size_t bad = 0;
    std::size_t length = wellFormedLength(bytes, bytes + count, scalar, bad);
    // Ill-formed bytes give length 0, which can't equal a count of at least 1; leftover bytes
    // after a good character fail here too.
    return length == count ? scalar : kReplacementCharacter;
}

std::string sanitizeUtf8(std::string_view text) { return platform::utf8WithReplacement(text); }

}  // namespace velto::kit
