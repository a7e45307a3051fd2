#pragma once
// System symbols by name: the common ones drawn as vector shapes, the others as glyphs of a face that
// holds them (found through fontconfig), anything unknown as a faint placeholder square, logged once.

#include <optional>
#include <string_view>
#include <vector>

#include "Platform/ui/screen/Palette.h"

namespace velto::ui::screen {

class FontBook;

bool knowsSymbol(std::string_view name);
// Every name this backend draws.
std::vector<std::string_view> symbolNames();
// The characters a glyph symbol is drawn as; none for the names drawn as shapes.
std::optional<std::string_view> symbolGlyph(std::string_view name);

// Draws `name` centred at (`x`, `y`), `size` points high, turned `degrees` clockwise about its centre.
// Returns false when the name is unknown (the placeholder is drawn).
bool drawSymbol(cairo_t* cr, const FontBook& fonts, std::string_view name, float x, float y, float size, Rgba colour, bool bold,
                float degrees);

}  // namespace velto::ui::screen
