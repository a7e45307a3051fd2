#pragma once
// The fonts of the backend: DejaVu at the system styles' sizes, regular and bold (standing in
// for semibold), and the monospaced face, loaded once into Dear ImGui's atlas.

#include <filesystem>
#include <vector>

#include "Platform/ui/Font.h"

struct ImFont;

namespace velto::ui::screen {

struct FontChoice {
    ImFont* font = nullptr;
    // Pixel size to draw at (may differ a little from the loaded size).
    float pixels = 13;
};

class FontBook {
public:
    static std::filesystem::path defaultFolder();

    // Adds the fonts to the current ImGui context's atlas; `scale` is pixels per point.
    // Missing font files leave the built-in font in their place.
    void load(float scale, const std::filesystem::path& folder = defaultFolder());

    FontChoice choose(const Font& font, std::optional<Weight> weight) const;
    float scale() const { return scale_; }

private:
    struct Entry {
        float points;
        bool bold;
        bool mono;
        ImFont* font;
    };
    std::vector<Entry> entries_;
    float scale_ = 1;
};

}  // namespace velto::ui::screen
