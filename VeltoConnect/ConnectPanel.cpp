/*
 * Computes how tall the panel's scrolling body may grow and builds two of its views, the header
 * and the last-trouble block. The views keep nothing between calls: body() turns the struct's
 * fields into a fresh node tree.
 */
#include "VeltoConnect/ConnectPanel.h"

#include <algorithm>

#include "VeltoConnect/Dot.h"

namespace velto::connect {

namespace {

// The tall flag wins, then a missing screen height gives the full cap. Otherwise the cap is the
// height less the margin, held between 160 and most. With margin 200 and most 420, a height of 900
// gives 420, 500 gives 300, and 300 gives 160.
float capFor(std::optional<float> visibleHeight, bool tall, float margin, float most) {
    if (tall) return 1600;
    if (!visibleHeight) return most;
    return std::max(160.0f, std::min(*visibleHeight - margin, most));
}

}  // namespace

float PanelCaps::main(std::optional<float> visibleHeight, bool tall) { return capFor(visibleHeight, tall, 200, 420); }

float PanelCaps::firstRun(std::optional<float> visibleHeight, bool tall) { return capFor(visibleHeight, tall, 260, 480); }

ui::Node Header::body() const {
    return ui::VStack({ui::Text(name).font(ui::Font::headline).lineLimit(1),
                       ui::HStack({ui::view(Dot{status.tone, 7}),
                                   ui::Text(status.word).font(ui::Font::subheadline).colour(ui::Colour::secondary)})
                           .spacing(6)
                           .help(heard)})
        .spacing(2)
        .alignment(ui::Align::leading)
        .frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading})
        .accessibilityCombine()
        .accessibility(name + ", " + status.word);
}

ui::Node TroubleBlock::body() const {
    std::vector<ui::Node> lines{
        ui::Text("Last trouble").font(ui::Font::subheadline, ui::Weight::semibold).colour(ui::Colour::secondary),
        ui::Text(trouble.text).font(ui::Font::callout).colour(trouble.loud ? ui::Colour::primary : ui::Colour::secondary)};
    // The age is optional; without it the block ends after the text instead of showing an empty
    // row.
    if (trouble.ago) lines.push_back(ui::Text(*trouble.ago).font(ui::Font::subheadline).colour(ui::Colour::tertiary));
    return ui::VStack(std::move(lines))
        .spacing(2)
        .alignment(ui::Align::leading)
        .frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading})
        .accessibilityCombine();
}

}  // namespace velto::connect
