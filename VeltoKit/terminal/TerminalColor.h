#pragma once
// The colour of a cell's text or background: the terminal's own, a palette entry or a direct colour.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace velto::kit {

class TerminalColor {
public:
    enum class Kind : std::uint8_t { standard, palette, rgb };

    constexpr TerminalColor() = default;

    static constexpr TerminalColor standard() { return TerminalColor(); }
    // 0-7 normal, 8-15 bright, 16-255 the extended palette.
    static constexpr TerminalColor palette(std::uint8_t index) { return TerminalColor(Kind::palette, index, 0, 0); }
    static constexpr TerminalColor rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        return TerminalColor(Kind::rgb, red, green, blue);
    }

    constexpr Kind kind() const { return kind_; }
    constexpr std::uint8_t index() const { return a_; }  // palette entry
    constexpr std::uint8_t red() const { return a_; }
    constexpr std::uint8_t green() const { return b_; }
    constexpr std::uint8_t blue() const { return c_; }

    // Unused bytes stay 0, so comparing every byte compares case and values.
    constexpr bool operator==(const TerminalColor&) const = default;

    constexpr std::uint32_t packed() const {
        return std::uint32_t(kind_) << 24 | std::uint32_t(a_) << 16 | std::uint32_t(b_) << 8 | c_;
    }

private:
    constexpr TerminalColor(Kind kind, std::uint8_t a, std::uint8_t b, std::uint8_t c)
        : kind_(kind), a_(a), b_(b), c_(c) {}

    Kind kind_ = Kind::standard;
    std::uint8_t a_ = 0;
    std::uint8_t b_ = 0;
    std::uint8_t c_ = 0;
};

}  // namespace velto::kit

template <>
struct std::hash<velto::kit::TerminalColor> {
    std::size_t operator()(const velto::kit::TerminalColor& c) const noexcept {
        return std::hash<std::uint32_t>{}(c.packed());
    }
};
