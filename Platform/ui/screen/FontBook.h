#pragma once
// The fonts of the backend, found through fontconfig and laid out with Pango: DejaVu at the system
// styles' sizes in their weights, its monospaced face, and whatever face holds a character DejaVu lacks.
// Text is measured and drawn with the same layout, in points, with unhinted metrics, so a size measured
// for a window at one density holds at every other.
// Owned by the thread that made it: its measure cache has no lock.

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

#include "Platform/ui/screen/TextMeasure.h"

typedef struct _PangoContext PangoContext;

namespace velto::ui::screen {

class FontBook final : public TextMeasure {
public:
    FontBook();
    ~FontBook() override;
    FontBook(const FontBook&) = delete;
    FontBook& operator=(const FontBook&) = delete;

    // Pixels per point of the surface drawn on.
    void setScale(float scale) { scale_ = scale; }
    float scale() const { return scale_; }

    LayoutPtr layout(const TextRun& run) const;
    // The layout's size in points, remembered for the next time the same text is measured alike.
    Size measure(const TextRun& run) const override;
    float lineHeight(const Font& font) const override;
    LaidText lay(const TextRun& run) const override;
    Under under(const LaidText& text, float x) const override;
    float caretAt(const LaidText& text, std::size_t at) const override;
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
