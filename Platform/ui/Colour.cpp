/*
 * Gives colours a text form and blends them. The text form joins the colour's name, or its
 * components, with its opacity; blending works only between two plain RGB colours, because a named
 * colour carries no usable components here.
 */
#include "Platform/ui/Colour.h"

#include <cstdio>

namespace velto::ui {

std::string_view name(ColourName name) {
    switch (name) {
        case ColourName::primary: return "primary";
        case ColourName::secondary: return "secondary";
        case ColourName::tertiary: return "tertiary";
        case ColourName::quaternary: return "quaternary";
        case ColourName::quaternaryFill: return "quaternaryFill";
        case ColourName::separator: return "separator";
        case ColourName::accent: return "accent";
        case ColourName::green: return "green";
        case ColourName::blue: return "blue";
        case ColourName::orange: return "orange";
        case ColourName::red: return "red";
        case ColourName::yellow: return "yellow";
        case ColourName::purple: return "purple";
        case ColourName::pink: return "pink";
        case ColourName::teal: return "teal";
        case ColourName::indigo: return "indigo";
        case ColourName::gray: return "gray";
        case ColourName::white: return "white";
        case ColourName::black: return "black";
        case ColourName::clear: return "clear";
        case ColourName::rgb: return "rgb";
    }
    return "rgb";
}

namespace {
// %g keeps six significant digits and drops trailing zeros, so the float 0.2 prints as "0.2" and
// not with its rounding error.
std::string number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}
}  // namespace

Colour mix(const Colour& from, const Colour& to, double t) {
    // The switch falls at the middle: t = 0.49 gives `from`, t = 0.5 gives `to`.
    if (from.name != ColourName::rgb || to.name != ColourName::rgb) return t < 0.5 ? from : to;
    // Values of t outside 0..1 stop at the ends, and the ends come back exactly, without rounding.
    if (t <= 0) return from;
    if (t >= 1) return to;
    const auto f = static_cast<float>(t);
    auto between = [f](float a, float b) { return a + (b - a) * f; };
    return Colour::rgb(between(from.r, to.r), between(from.g, to.g), between(from.b, to.b), between(from.alpha, to.alpha));
}

std::string describe(const Colour& colour) {
    std::string s;
    if (colour.name == ColourName::rgb) {
        s = "rgb(" + number(colour.r) + "," + number(colour.g) + "," + number(colour.b) + ")";
    } else {
        s = std::string(name(colour.name));
    }
    // Full opacity is left out, so "@" appears only when the alpha differs from 1.
    if (colour.alpha != 1) s += "@" + number(colour.alpha);
    return s;
}

}  // namespace velto::ui
