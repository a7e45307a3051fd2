/*
 * Turns a named or custom colour into straight RGBA and sets it as Cairo's source. `rgbaOf` picks
 * a base colour and scales its opacity by the colour's own. Both `paintWith` forms end in the one
 * taking an Rgba, which multiplies in the caller's opacity last.
 */
#include "Platform/ui/screen/Palette.h"

#include <algorithm>

#include <cairo.h>

namespace velto::ui::screen {

namespace {
constexpr Rgba rgb255(int r, int g, int b, float a = 1) { return Rgba{r / 255.f, g / 255.f, b / 255.f, a}; }
}  // namespace

// The colour's alpha multiplies the base opacity rather than replacing it: secondary (0.50) with
// alpha 0.5 comes out at 0.25, and clear stays at 0.
Rgba rgbaOf(const Colour& colour) {
    Rgba base;
    switch (colour.name) {
        case ColourName::primary: base = Rgba{0, 0, 0, 0.85f}; break;
        case ColourName::secondary: base = Rgba{0, 0, 0, 0.50f}; break;
        case ColourName::tertiary: base = Rgba{0, 0, 0, 0.26f}; break;
        case ColourName::quaternary: base = Rgba{0, 0, 0, 0.10f}; break;
        case ColourName::quaternaryFill: base = Rgba{0, 0, 0, 0.06f}; break;
        case ColourName::separator: base = Rgba{0, 0, 0, 0.10f}; break;
        case ColourName::accent: base = rgb255(0, 122, 255); break;
        case ColourName::blue: base = rgb255(0, 122, 255); break;
        case ColourName::green: base = rgb255(52, 199, 89); break;
        case ColourName::orange: base = rgb255(255, 149, 0); break;
        case ColourName::red: base = rgb255(255, 59, 48); break;
        case ColourName::yellow: base = rgb255(255, 204, 0); break;
        case ColourName::purple: base = rgb255(175, 82, 222); break;
        case ColourName::pink: base = rgb255(255, 45, 85); break;
        case ColourName::teal: base = rgb255(48, 176, 199); break;
        case ColourName::indigo: base = rgb255(88, 86, 214); break;
        case ColourName::gray: base = rgb255(142, 142, 147); break;
        case ColourName::white: base = Rgba{1, 1, 1, 1}; break;
        case ColourName::black: base = Rgba{0, 0, 0, 1}; break;
        case ColourName::clear: base = Rgba{0, 0, 0, 0}; break;
        case ColourName::rgb: base = Rgba{colour.r, colour.g, colour.b, 1}; break;
    }
    return base.withAlpha(colour.alpha);
}

// The product of both opacities is clamped here, so a factor above 1 can't take it past opaque.
void paintWith(cairo_t* cr, Rgba c, float alpha) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, std::clamp(c.a * alpha, 0.f, 1.f));
}

void paintWith(cairo_t* cr, const Colour& colour, float alpha) { paintWith(cr, rgbaOf(colour), alpha); }

}  // namespace velto::ui::screen
