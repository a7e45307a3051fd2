#pragma once
// The text of one cell, kept inline so that cells copy like plain bytes: a scalar plus the zero-width
// scalars appended to it, as UTF-8. A program can append zero-width scalars without end; past the
// capacity they are dropped, so one cell can't grow without bound.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "Platform/foundation/Utf8.h"

namespace velto::kit {

class TerminalCellText {
public:
    static constexpr std::size_t capacity = 15;

    constexpr TerminalCellText() = default;
    // Longer text is cut at the last whole UTF-8 character that fits.
    TerminalCellText(std::string_view text) { assign(text); }  // NOLINT: text converts as it reads
    TerminalCellText(const char* text) : TerminalCellText(std::string_view(text)) {}
    TerminalCellText(const std::string& text) : TerminalCellText(std::string_view(text)) {}

    void assign(std::string_view text) {
        const std::size_t n = platform::cutAtCharacterEdge(text, capacity);
        std::memcpy(bytes_, text.data(), n);
        size_ = static_cast<std::uint8_t>(n);
    }
    void assign(char c) {
        bytes_[0] = c;
        size_ = 1;
    }
    void clear() { size_ = 0; }
    // Appends whole, or not at all when it doesn't fit.
    bool append(std::string_view more) {
        if (size_ + more.size() > capacity) return false;
        std::memcpy(bytes_ + size_, more.data(), more.size());
        size_ = static_cast<std::uint8_t>(size_ + more.size());
        return true;
    }

    std::string_view view() const { return std::string_view(bytes_, size_); }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    friend bool operator==(const TerminalCellText& a, const TerminalCellText& b) { return a.view() == b.view(); }
    friend bool operator==(const TerminalCellText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const TerminalCellText& a, const char* b) { return a.view() == std::string_view(b); }
    friend std::ostream& operator<<(std::ostream& os, const TerminalCellText& t) { return os << t.view(); }

private:
    char bytes_[capacity] = {};
    std::uint8_t size_ = 0;
};

}  // namespace velto::kit

template <>
struct std::hash<velto::kit::TerminalCellText> {
    std::size_t operator()(const velto::kit::TerminalCellText& t) const noexcept {
        return std::hash<std::string_view>{}(t.view());
    }
};
