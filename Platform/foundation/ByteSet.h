#pragma once
// A set of bytes read through a table: the next byte of the set, or the end of a run of them, costs one
// look per byte where a chain of comparisons costs one per byte and member. The scans are out of line,
// so that the fuzz build can leave these byte loops without a hook per comparison.

#include <array>
#include <cstddef>
#include <string_view>

namespace velto::platform {

class ByteSet {
public:
    constexpr ByteSet() = default;
    explicit constexpr ByteSet(std::string_view bytes) { add(bytes); }

    constexpr ByteSet& add(std::string_view bytes) {
        for (const char c : bytes) in_[static_cast<unsigned char>(c)] = true;
        return *this;
    }
    // The bytes from `first` to `last`, both included.
    constexpr ByteSet& add(unsigned char first, unsigned char last) {
        for (unsigned c = first; c <= last; ++c) in_[c] = true;
        return *this;
    }
    constexpr ByteSet& add(const ByteSet& other) {
        for (std::size_t c = 0; c < in_.size(); ++c) in_[c] = in_[c] || other.in_[c];
        return *this;
    }

    constexpr bool has(char c) const { return in_[static_cast<unsigned char>(c)]; }

    // The first place at or after `from` whose byte is in the set, or npos.
    std::size_t find(std::string_view text, std::size_t from) const;
    // As find, passing over every place whose byte before is in `notAfter`.
    std::size_t findNotAfter(std::string_view text, std::size_t from, const ByteSet& notAfter) const;
    // The first place at or after `from` whose byte is not in the set, or the text's size.
    std::size_t span(std::string_view text, std::size_t from) const;
    // The first place of the run of bytes in the set that ends at `to` (`to` itself when none is).
    std::size_t spanBack(std::string_view text, std::size_t to) const;
    // Whether any byte of the text is in the set.
    bool any(std::string_view text) const { return find(text, 0) != std::string_view::npos; }

private:
    std::array<bool, 256> in_{};
};

}  // namespace velto::platform
