#pragma once
// The fonts of the backend, found through fontconfig and laid out with Pango: DejaVu at the system
// styles' sizes in their weights, its monospaced face, and whatever face holds a character DejaVu lacks.
// Text is measured and drawn with the same layout, in points, with unhinted metrics, so a size measured
// for a window at one density holds at every other.

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "Platform/ui/Font.h"
#include "Platform/ui/Node.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace velto::ui::screen {

struct Size {
    float w = 0, h = 0;
    // Distance from the top to the first line of text's baseline.
    float baseline = 0;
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
};

// A Pango layout, released when it goes.
struct LayoutDeleter {
    void operator()(PangoLayout* layout) const;
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

class FontBook {
public:
    FontBook();
    ~FontBook();
    FontBook(const FontBook&) = delete;
    FontBook& operator=(const FontBook&) = delete;

    // Pixels per point of the surface drawn on.
    void setScale(float scale) { scale_ = scale; }
    float scale() const { return scale_; }

    LayoutPtr layout(const TextRun& run) const;
    // The layout's size in points, remembered for the next time the same text is measured alike.
    Size measure(const TextRun& run) const;
    // The height of one line of `font`, points.
    float lineHeight(const Font& font) const;
    PangoContext* context() const { return context_; }

    // The face the layout draws `text` in with the symbol faces first, and whether every character of it
    // has a glyph there; none when no face holds one of them.
    std::optional<std::string> symbolFace(const std::string& text) const;
    static const char* symbolFamilies();

    // Texts longer than this are cut (and end in "…") so that any text is laid out in bounded time.
    static constexpr std::size_t longestText = 16 * 1024;

private:
    PangoContext* context_ = nullptr;
    float scale_ = 1;
    // Points of DejaVu's em per point of line height.
    float emPerLine_ = 1;
    mutable std::unordered_map<std::string, Size> measured_;
};

}  // namespace velto::ui::screen
