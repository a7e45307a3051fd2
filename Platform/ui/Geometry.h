#pragma once
// Alignment, edges, insets and frames: the layout words the views use.

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace velto::ui {

// "As wide (or tall) as the space allows".
inline constexpr float infinity = std::numeric_limits<float>::infinity();

enum class Align { center, leading, trailing, top, bottom, topLeading, topTrailing, bottomLeading, bottomTrailing, firstTextBaseline };

enum class Axis { vertical, horizontal };

// Edges as bits, so that `Edge::leading | Edge::trailing` names two of them.
enum class Edge : std::uint8_t { top = 1, leading = 2, bottom = 4, trailing = 8 };
constexpr Edge operator|(Edge a, Edge b) { return static_cast<Edge>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b)); }
constexpr bool has(Edge set, Edge e) { return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(e)) != 0; }
namespace edges {
inline constexpr Edge horizontal = Edge::leading | Edge::trailing;
inline constexpr Edge vertical = Edge::top | Edge::bottom;
inline constexpr Edge all = horizontal | vertical;
}  // namespace edges

struct Insets {
    float top = 0, leading = 0, bottom = 0, trailing = 0;
    bool operator==(const Insets&) const = default;
    Insets operator+(const Insets& o) const { return {top + o.top, leading + o.leading, bottom + o.bottom, trailing + o.trailing}; }
    bool empty() const { return top == 0 && leading == 0 && bottom == 0 && trailing == 0; }
};

// A frame modifier: fixed sizes, or bounds with `infinity` for "fill the space".
struct Frame {
    std::optional<float> width{}, height{};
    std::optional<float> minWidth{}, maxWidth{}, minHeight{}, maxHeight{};
    Align alignment = Align::center;
    bool operator==(const Frame&) const = default;
};

std::string_view name(Align align);
// Horizontal part of an alignment: -1 leading, 0 centre, 1 trailing.
int horizontalPart(Align align);
// Vertical part: -1 top, 0 centre, 1 bottom.
int verticalPart(Align align);

}  // namespace velto::ui
