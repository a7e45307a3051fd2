#pragma once
// System symbols by name: the common ones drawn as vector shapes, others as DejaVu glyphs,
// anything unknown as a faint placeholder square.

#include <cstdint>
#include <string_view>

struct ImDrawList;
struct ImFont;
struct ImVec2;

namespace velto::ui::screen {

bool knowsSymbol(std::string_view name);

// Draws `name` centred at `centre`, `size` pixels high, turned `degrees` clockwise about its centre.
// `glyphFont` draws the names that are glyphs. Returns false when the name is unknown.
bool drawSymbol(ImDrawList* list, std::string_view name, ImVec2 centre, float size, std::uint32_t colour, bool bold,
                float degrees, ImFont* glyphFont);

}  // namespace velto::ui::screen
