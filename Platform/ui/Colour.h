#pragma once
// Colours as the system names them (label colours, fills, the system hues), plus plain RGB.
// A named colour stays a name in the tree; only the on-screen backend turns it into pixels,
// so tests can check "secondary" rather than a number.

#include <string>
#include <string_view>

namespace velto::ui {

enum class ColourName {
    primary,          // label colours
    secondary,
    tertiary,
    quaternary,
    quaternaryFill,   // the faintest of the system fills
    separator,
    accent,
    green, blue, orange, red, yellow, purple, pink, teal, indigo, gray,
    white, black, clear,
    rgb,              // the plain colour in `r`, `g`, `b`
};

struct Colour {
    ColourName name = ColourName::primary;
    // Components 0..1, used only by `rgb`.
    float r = 0, g = 0, b = 0;
    // Multiplies whatever alpha the named colour has.
    float alpha = 1;

    static const Colour primary, secondary, tertiary, quaternary, quaternaryFill, separator, accent;
    static const Colour green, blue, orange, red, yellow, purple, pink, teal, indigo, gray;
    static const Colour white, black, clear;

    static constexpr Colour rgb(float r, float g, float b, float alpha = 1) { return Colour{ColourName::rgb, r, g, b, alpha}; }
    constexpr Colour opacity(float a) const { Colour c = *this; c.alpha *= a; return c; }

    bool operator==(const Colour&) const = default;
};

constexpr Colour named(ColourName name) {
    Colour c;
    c.name = name;
    return c;
}

inline constexpr Colour Colour::primary = named(ColourName::primary);
inline constexpr Colour Colour::secondary = named(ColourName::secondary);
inline constexpr Colour Colour::tertiary = named(ColourName::tertiary);
inline constexpr Colour Colour::quaternary = named(ColourName::quaternary);
inline constexpr Colour Colour::quaternaryFill = named(ColourName::quaternaryFill);
inline constexpr Colour Colour::separator = named(ColourName::separator);
inline constexpr Colour Colour::accent = named(ColourName::accent);
inline constexpr Colour Colour::green = named(ColourName::green);
inline constexpr Colour Colour::blue = named(ColourName::blue);
inline constexpr Colour Colour::orange = named(ColourName::orange);
inline constexpr Colour Colour::red = named(ColourName::red);
inline constexpr Colour Colour::yellow = named(ColourName::yellow);
inline constexpr Colour Colour::purple = named(ColourName::purple);
inline constexpr Colour Colour::pink = named(ColourName::pink);
inline constexpr Colour Colour::teal = named(ColourName::teal);
inline constexpr Colour Colour::indigo = named(ColourName::indigo);
inline constexpr Colour Colour::gray = named(ColourName::gray);
inline constexpr Colour Colour::white = named(ColourName::white);
inline constexpr Colour Colour::black = named(ColourName::black);
inline constexpr Colour Colour::clear = named(ColourName::clear);

// `from` moved toward `to` by `t` (0 gives `from`, 1 gives `to`), component by component in the device's
// RGB space, opacity too. Only plain colours mix: with a named one the nearer end is taken as it is.
Colour mix(const Colour& from, const Colour& to, double t);

std::string_view name(ColourName name);
// "secondary", "orange@0.12", "rgb(0.2,0.4,0.6)".
std::string describe(const Colour& colour);

}  // namespace velto::ui
