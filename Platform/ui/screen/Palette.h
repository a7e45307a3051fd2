#pragma once
// The light palette of the on-screen backend: what each named colour looks like on a light
// utility panel, in straight RGBA.

#include <cstdint>

#include "Platform/ui/Colour.h"

typedef struct _cairo cairo_t;

namespace velto::ui::screen {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
    Rgba withAlpha(float factor) const { return Rgba{r, g, b, a * factor}; }
};

Rgba rgbaOf(const Colour& colour);
// Makes `c` (its opacity times `alpha`) the colour that `cr` paints with next.
void paintWith(cairo_t* cr, Rgba c, float alpha = 1);
void paintWith(cairo_t* cr, const Colour& colour, float alpha = 1);

// Surfaces the controls are drawn on.
namespace surface {
inline constexpr Rgba window{0.937f, 0.937f, 0.941f, 1};
inline constexpr Rgba card{1, 1, 1, 0.72f};
inline constexpr Rgba cardEdge{0, 0, 0, 0.08f};
inline constexpr Rgba control{1, 1, 1, 1};
inline constexpr Rgba controlEdge{0, 0, 0, 0.16f};
inline constexpr Rgba track{0, 0, 0, 0.09f};
inline constexpr Rgba shadow{0, 0, 0, 0.10f};
inline constexpr Rgba tooltip{0.98f, 0.98f, 0.98f, 1};
}  // namespace surface

}  // namespace velto::ui::screen
