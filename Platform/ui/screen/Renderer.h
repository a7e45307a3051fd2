#pragma once
// Paints what a layout pass left, in its order, with Cairo: boxes, lines, texts as they were laid out,
// symbols and pictures. It places nothing and measures nothing. Main loop only.

#include "Platform/ui/screen/Layout.h"

typedef struct _cairo cairo_t;

namespace velto::ui::screen {

class FontBook;

class Renderer {
public:
    explicit Renderer(const FontBook& fonts) : fonts_(fonts) {}

    // Paints on `cr`, in points (the caller scales it to its pixels).
    void paint(cairo_t* cr, const std::vector<Paint>& paints) const;

private:
    const FontBook& fonts_;
};

}  // namespace velto::ui::screen
