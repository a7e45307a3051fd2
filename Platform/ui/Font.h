#pragma once
// The system's text styles and weights as named values, so that views and tests speak of
// "subheadline, semibold" rather than of point sizes.

#include <optional>
#include <string_view>

namespace velto::ui {

enum class TextStyle { largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption, caption2 };

enum class Weight { regular, medium, semibold, bold };

enum class Design { standard, monospaced, rounded };

struct Font {
    TextStyle style = TextStyle::body;
    // A system font of an explicit size (points) instead of the style's size.
    std::optional<float> size{};
    std::optional<Weight> weight{};
    Design design = Design::standard;
    // Digits of equal width.
    bool monospacedDigits = false;

    static const Font largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption, caption2;

    static Font system(float size, Weight weight = Weight::regular, Design design = Design::standard) {
        Font f;
        f.size = size;
        f.weight = weight;
        f.design = design;
        return f;
    }
    Font withWeight(Weight w) const { Font f = *this; f.weight = w; return f; }
    Font withDesign(Design d) const { Font f = *this; f.design = d; return f; }
    Font withMonospacedDigits() const { Font f = *this; f.monospacedDigits = true; return f; }

    // Point size on screen.
    float pointSize() const;
    // The weight drawn: the explicit one, else the style's own (headline is semibold).
    Weight effectiveWeight() const;

    bool operator==(const Font&) const = default;
};

constexpr Font styleFont(TextStyle style) {
    Font f;
    f.style = style;
    return f;
}

inline constexpr Font Font::largeTitle = styleFont(TextStyle::largeTitle);
inline constexpr Font Font::title = styleFont(TextStyle::title);
inline constexpr Font Font::title2 = styleFont(TextStyle::title2);
inline constexpr Font Font::title3 = styleFont(TextStyle::title3);
inline constexpr Font Font::headline = styleFont(TextStyle::headline);
inline constexpr Font Font::body = styleFont(TextStyle::body);
inline constexpr Font Font::callout = styleFont(TextStyle::callout);
inline constexpr Font Font::subheadline = styleFont(TextStyle::subheadline);
inline constexpr Font Font::footnote = styleFont(TextStyle::footnote);
inline constexpr Font Font::caption = styleFont(TextStyle::caption);
inline constexpr Font Font::caption2 = styleFont(TextStyle::caption2);

float pointSize(TextStyle style);
std::string_view name(TextStyle style);
std::string_view name(Weight weight);
std::string_view name(Design design);

}  // namespace velto::ui
