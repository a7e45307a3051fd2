/*
 * Stacks a divider, an optional title row and the content from the leading edge, across the full
 * width.
 */
#include "VeltoConnect/look/Block.h"

namespace velto::connect {

ui::Node Block::body() const {
    // Either part is enough for the row: with an empty label, a trailing node still gets its place
    // at the right.
    bool titled = !label.empty() || !trailing.isEmpty();
    ui::Node title = titled ? ui::HStack({ui::Text(label)
                                              .font(ui::Font::subheadline, ui::Weight::semibold)
                                              .colour(ui::Colour::secondary)
                                              .accessibilityHeading(),
                                          ui::Spacer(8), trailing})
                            : ui::Empty();
    return ui::VStack({ui::Divider(), std::move(title), content})
        .spacing(7)
        .alignment(ui::Align::leading)
        .frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading});
}

}  // namespace velto::connect
