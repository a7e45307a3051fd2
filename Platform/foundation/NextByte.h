#pragma once
// The next of a few bytes in a text, each byte found with memchr: a long run of other bytes costs no
// step of the caller's per byte. The places asked for must only grow.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace velto::platform {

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

}  // namespace velto::platform
