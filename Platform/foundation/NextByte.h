#pragma once
// Scans for one byte, a few bytes or the high bit, through the C library's searches or eight bytes at a
// time: a long run of other bytes costs no step of the caller's per byte. A larger set of bytes is a
// ByteSet's (ByteSet.h), one table look per byte.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace velto::platform {

// The next of up to 16 bytes, each found with memchr; the places asked for must only grow.
class NextByteOf {
public:
    // At most 16 bytes.
    NextByteOf(std::string_view text, std::string_view bytes) : text_(text), bytes_(bytes.substr(0, 16)) {
        for (std::size_t k = 0; k < bytes_.size(); ++k) next_[k] = text.find(bytes_[k]);
    }

    // The first place at or after `i` that holds one of the bytes, or npos.
    std::size_t from(std::size_t i) {
        std::size_t best = std::string_view::npos;
        for (std::size_t k = 0; k < bytes_.size(); ++k) {
            if (next_[k] < i) next_[k] = text_.find(bytes_[k], i);
            best = std::min(best, next_[k]);
        }
        return best;
    }

private:
    std::string_view text_;
    std::string_view bytes_;
    std::array<std::size_t, 16> next_{};
};

// How often `byte` occurs in the text, counted from one to the next with memchr.
inline std::size_t countOf(std::string_view text, char byte) {
    std::size_t count = 0;
    for (std::size_t i = text.find(byte); i != std::string_view::npos; i = text.find(byte, i + 1)) ++count;
    return count;
}

// The last place that holds `byte`, or npos, found from the back by the C library (memrchr).
inline std::size_t lastOf(std::string_view text, char byte) {
    if (text.empty()) return std::string_view::npos;
    const void* at = ::memrchr(text.data(), static_cast<unsigned char>(byte), text.size());
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text.data()) : std::string_view::npos;
}

// Where the run of `byte` that starts at `i` ends: the first place from `i` on holding another byte, or
// the text's size. Eight bytes are compared at a time, so a long run costs a step per eight bytes.
inline std::size_t runEnd(std::string_view text, std::size_t i, char byte) {
    const std::uint64_t all = 0x0101010101010101u * static_cast<unsigned char>(byte);
    for (std::uint64_t word = 0; i + 8 <= text.size(); i += 8) {
        std::memcpy(&word, text.data() + i, 8);
        if (word != all) break;
    }
    while (i < text.size() && text[i] == byte) ++i;
    return i;
}

// The first place at or after `i` that holds a byte of 0x80 or above, or the text's size; read eight
// bytes at a time.
inline std::size_t nextNonAscii(std::string_view text, std::size_t i) {
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080u) break;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    return i;
}

// The first place at or after `i` that holds a byte below 0x80, or the text's size; the same way.
inline std::size_t nextAscii(std::string_view text, std::size_t i) {
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (~word & 0x8080808080808080u) break;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x80) ++i;
    return i;
}

}  // namespace velto::platform
