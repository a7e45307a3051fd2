#include "VeltoConnect/look/AppIcon.h"

#include <string>

namespace velto::connect {

ui::Node AppIcon::body() const {
    // A picture only: the page's title says what it is about.
    return ui::Symbol(std::string(symbol))
        .font(ui::Font::system(size * 0.56f, ui::Weight::semibold))
        .colour(ui::Colour::white)
        .frame(size, size)
        .background(ui::RoundedRectangle(0.225f * size).fill(ui::Colour::accent))
        .accessibilityHidden();
}

}  // namespace velto::connect
