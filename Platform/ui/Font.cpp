/*
 * Resolves a font's named style to a size in points and a weight, and names the styles, weights
 * and designs as text. An explicit size or weight on the font wins over what its style implies.
 */
#include "Platform/ui/Font.h"

namespace velto::ui {

float pointSize(TextStyle style) {
    switch (style) {
        case TextStyle::largeTitle: return 26;
        case TextStyle::title: return 22;
        case TextStyle::title2: return 17;
        case TextStyle::title3: return 15;
        case TextStyle::headline: return 13;
        case TextStyle::body: return 13;
        case TextStyle::callout: return 12;
        case TextStyle::subheadline: return 11;
        case TextStyle::footnote: return 10;
        case TextStyle::caption: return 10;
        case TextStyle::caption2: return 10;
    }
    // Reached only by a value outside the enum; it gets the body size.
    return 13;
}

// The ui:: qualifier is needed because this member hides the free function of the same name.
float Font::pointSize() const { return size ? *size : ui::pointSize(style); }

Weight Font::effectiveWeight() const {
    if (weight) return *weight;
    // Headline and body are both 13 points, so the weight is what sets them apart. A headline
    // explicitly given the regular weight stays regular, as the test above comes first.
    return style == TextStyle::headline ? Weight::semibold : Weight::regular;
}

std::string_view name(TextStyle style) {
    switch (style) {
        case TextStyle::largeTitle: return "largeTitle";
        case TextStyle::title: return "title";
        case TextStyle::title2: return "title2";
        case TextStyle::title3: return "title3";
        case TextStyle::headline: return "headline";
        case TextStyle::body: return "body";
        case TextStyle::callout: return "callout";
        case TextStyle::subheadline: return "subheadline";
        case TextStyle::footnote: return "footnote";
        case TextStyle::caption: return "caption";
        case TextStyle::caption2: return "caption2";
    }
    // Matches the 13-point fallback of pointSize.
    return "body";
}

std::string_view name(Weight weight) {
    switch (weight) {
        case Weight::regular: return "regular";
        case Weight::medium: return "medium";
        case Weight::semibold: return "semibold";
        case Weight::bold: return "bold";
    }
    return "regular";
}

std::string_view name(Design design) {
    switch (design) {
        case Design::standard: return "standard";
        case Design::monospaced: return "monospaced";
        case Design::rounded: return "rounded";
    }
    return "standard";
}

}  // namespace velto::ui
