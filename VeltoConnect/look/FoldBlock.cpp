/*
 * Draws a clickable row and, while the fold is open, its content underneath. Whether it is open is
 * decided from the view's state first, then from the fold's own default and the test switch. A
 * press stores the opposite of what was drawn, and the next drawing reads that choice back.
 */
#include "VeltoConnect/look/FoldBlock.h"

#include "VeltoConnect/connect/ConnectDesktop.h"
#include "VeltoConnect/look/ConnectTheme.h"

namespace velto::connect {

// The switch counts only on the test desktop; elsewhere setting it changes nothing.
bool openAllFoldsIn(const platform::Environment& env) {
    return ConnectDesktop::testDesktopIn(env) && switchOn(env, "VELTO_TEST_OPEN_ALL");
}

bool openAllFolds() {
    static const bool on = openAllFoldsIn(platform::processEnvironment());
    return on;
}

bool FoldBlock::isOpen(const ui::ViewState& state) const {
    // Tests that a choice exists, not that it is true: a stored false keeps the fold shut even
    // when its default or the test switch would open it.
    if (auto shown = state.get<bool>("shown")) return *shown;
    std::optional<bool> all = state.environment().get(openAllFoldsOverride);
    // An override replaces only the process switch. Set to false, it still leaves a fold with
    // `open` true open.
    return open || (all ? *all : openAllFolds());
}

ui::Node FoldBlock::body(ui::ViewState& state) const {
    // Read once, so that the chevron, the spoken state, the content and the press agree. Two
    // presses on the same drawing store the same value instead of toggling twice.
    bool isOpenNow = isOpen(state);
    ui::Node summaryText = ui::Empty();
    if (!summary.empty()) {
        summaryText = ui::Text(summary)
                          .font(ui::Font::subheadline)
                          .lineLimit(1)
                          .colour(summaryTone == Tone::faint ? ui::Colour::secondary : toneColour(summaryTone));
    }
    ui::Node face = ui::HStack({ui::Text(label), ui::Spacer(8), std::move(summaryText),
                                ui::Symbol("chevron.right")
                                    .font(ui::Font::caption, ui::Weight::semibold)
                                    .colour(ui::Colour::tertiary)
                                    .frame(ui::Frame{.width = 12})
                                    .rotation(isOpenNow ? 90 : 0)})
                        .spacing(6);
    // The platform animates this with a short spring; the layer draws the new state at once.
    ui::Node row = ui::Button(std::move(face), [state, isOpenNow] { state.set("shown", !isOpenNow); })
                       .style(MenuRowStyle::style())
                       .accessibility(label, isOpenNow ? "Open" : "Closed");
    ui::Node inside = ui::Empty();
    // The content function is called only here, so a shut fold builds none of its items; a missing
    // function gives an empty stack.
    if (isOpenNow) {
        inside = ui::VStack(content ? content() : std::vector<ui::Node>{})
                     .spacing(10)
                     .alignment(ui::Align::leading)
                     .padding(ui::Insets{.top = 0, .leading = 8, .bottom = 8, .trailing = 8})
                     .frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading});
    }
    return ui::VStack({std::move(row), std::move(inside)})
        .spacing(4)
        .alignment(ui::Align::leading)
        .frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading})
        .opens(isOpenNow);
}

}  // namespace velto::connect
