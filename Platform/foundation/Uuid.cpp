/*
 * Draws bytes from the kernel's random source and builds, prints and reads 16-byte UUIDs, with
 * text and parse sharing one dash layout.
 */
#include "Platform/foundation/Uuid.h"

#include <cerrno>
#include <cstdlib>
#include <sys/random.h>

#include "Platform/foundation/Hex.h"

namespace velto::platform {

void randomBytes(void* out, std::size_t count) {
    auto* p = static_cast<uint8_t*>(out);
    while (count > 0) {
        ssize_t n = getrandom(p, count, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::abort();  // no randomness means nothing safe can be made
        }
        // getrandom may deliver fewer bytes than asked, so the loop goes on from where it stopped.
        p += n;
        count -= static_cast<size_t>(n);
    }
}

Uuid Uuid::random() {
    Uuid u;
    randomBytes(u.bytes_.data(), u.bytes_.size());
    // Byte 6 keeps its low half and byte 8 its low six bits: 0xAB becomes 0x4B, 0xFF becomes 0xBF.
    u.bytes_[6] = static_cast<uint8_t>((u.bytes_[6] & 0x0F) | 0x40);
    u.bytes_[8] = static_cast<uint8_t>((u.bytes_[8] & 0x3F) | 0x80);
    return u;
}

std::string Uuid::text() const {
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        appendHex(out, bytes_[i], HexCase::upper);
    }
    return out;
}

std::optional<Uuid> Uuid::parse(std::string_view t) {
    if (t.size() != 36) return std::nullopt;
    Uuid u;
    size_t b = 0;
    for (size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (t[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        // The groups between the dashes have even lengths, so a pair neither spans a dash nor runs
        // past the end.
        int hi = hexValue(t[i]), lo = hexValue(t[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        u.bytes_[b++] = static_cast<uint8_t>(hi << 4 | lo);
        i += 2;
    }
    return u;
}

}  // namespace velto::platform
