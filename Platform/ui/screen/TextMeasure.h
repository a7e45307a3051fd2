#pragma once
// What laying out asks of text, in points: a run's size, a line's height, and a run laid out once, with its
// box and lines, kept for drawing as it was measured. The drawing's text layer (FontBook, over Pango)
// answers it; tests lay out with a fake, without Cairo or Pango.

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "Platform/ui/Font.h"
#include "Platform/ui/Node.h"

typedef struct _PangoLayout PangoLayout;

namespace velto::ui::screen {

struct Size {
    float w = 0, h = 0;
    // Distance from the top to the first line of text's baseline.
    float baseline = 0;
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// One text as it is to be laid out.
struct TextRun {
    std::string text;
    Font font = Font::body;
    std::optional<Weight> weight;
    // Points; infinity lays it out on as few lines as its line breaks give.
    float width = std::numeric_limits<float>::infinity();
    // Points; infinity for no bound. Lines that don't fit in it are dropped, the last kept ending in "…".
    float height = std::numeric_limits<float>::infinity();
    // 0 for any number of lines.
    int lineLimit = 0;
    Truncation truncation = Truncation::tail;
    // Points after each character.
    float tracking = 0;
    // Multiplies the font's size (a text shrunk to fit).
    float shrink = 1;
    // Where each line of a wrapped text sits in its width: -1 from the leading edge, 0 centred, 1 from the
    // trailing edge.
    int lines = -1;
};

// A Pango layout, released when it goes.
struct LayoutDeleter {
    void operator()(PangoLayout* layout) const;
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

// A run laid out: the box its lines take from where it is drawn, how many lines, whether the lines end in
// "…" (some of the text is cut), and the text layer's own layout, which is drawn as it was measured (none
// from a layer that doesn't draw).
struct LaidText {
    Rect box;
    int lines = 0;
    bool cut = false;
    LayoutPtr layout;
};

class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    // The run's size in points.
    virtual Size measure(const TextRun& run) const = 0;
    // The height of one line of `font`, points.
    virtual float lineHeight(const Font& font) const = 0;
    virtual LaidText lay(const TextRun& run) const = 0;
    // Of a text laid out on one line, `x` points from where it is drawn: the byte offset of the character
    // there, and how many characters on its edge nearest to `x` is (0 before its middle, 1 past it).
    struct Under {
        std::size_t byte = 0;
        int trailing = 0;
    };
    virtual Under under(const LaidText& text, float x) const = 0;
    // Where the caret before byte `at` stands, points from where the text is drawn.
    virtual float caretAt(const LaidText& text, std::size_t at) const = 0;
};

}  // namespace velto::ui::screen
