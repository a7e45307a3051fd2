/*
 * Draws a tree by laying it out afresh, then painting the result.
 */
#include "Platform/ui/screen/Painter.h"

namespace velto::ui::screen {

Painter::Painter(const FontBook& fonts, std::function<double()> now) : layout_(fonts), input_(layout_, std::move(now)), renderer_(fonts) {}

void Painter::draw(cairo_t* cr, const Node& root, float width, float height) {
    renderer_.paint(cr, layout_.run(root, width, height, input_).paints);
    // Must come after painting, as it empties that list; frames and hits stay for input.
    layout_.painted();
}

}  // namespace velto::ui::screen
