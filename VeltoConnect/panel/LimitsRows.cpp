/*
 * Draws usage rows that arrive finished: the words, fractions and tones are all taken from them.
 * LimitsRows makes one block per row, with the problem first, then a LimitBar per line, then the
 * note, and leaves out a problem or note that is none.
 */
#include "VeltoConnect/panel/LimitsRows.h"

#include "VeltoConnect/look/ConnectTheme.h"

namespace velto::connect {

ui::Node LimitBar::body() const {
    ui::Node label = ui::Text(line.text)
                         .font(ui::Font::callout)
                         .lineLimit(1)
                         .truncation(ui::Truncation::middle)
                         .colour(line.fraction ? Ink::text : Ink::quiet);
    // The fraction is out of 1, so 0.4 fills two fifths. A missing one draws as an empty bar, and
    // the quiet label colour sets it apart from a real 0. The spoken label carries the whole text,
    // which the visible one may cut in the middle.
    return ui::VStack({std::move(label), ui::Progress(line.fraction.value_or(0), 1)
                                             .progressStyle(ui::ProgressStyle::gauge)
                                             .tint(toneColour(line.tone))
                                             .accessibility(line.text)})
        .spacing(3)
        .alignment(ui::Align::leading);
}

ui::Node LimitsRows::body() const {
    std::vector<ui::Node> items;
    for (const auto& row : rows) {
        std::vector<ui::Node> parts;
        if (row.problem)
            parts.push_back(ui::HStack({ui::Symbol("exclamationmark.triangle.fill").font(ui::Font::callout).colour(Ink::attention),
                                        ui::Text(*row.problem).font(ui::Font::callout)})
                                .spacing(6)
                                .alignment(ui::Align::firstTextBaseline));
        // Bars are told apart by their place in the row, rows by their id.
        for (std::size_t i = 0; i < row.lines.size(); ++i)
            parts.push_back(ui::view(LimitBar{row.lines[i]}).identity(std::to_string(i)));
        if (row.note) parts.push_back(ui::Text(*row.note).font(ui::Font::subheadline).colour(ui::Colour::tertiary).lineLimit(1));
        items.push_back(ui::VStack(std::move(parts)).spacing(5).alignment(ui::Align::leading).accessibilityCombine().identity(row.id));
    }
    return ui::VStack(std::move(items)).spacing(10).alignment(ui::Align::leading);
}

}  // namespace velto::connect
