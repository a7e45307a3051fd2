/*
 * Builds one column from the rows: the heading, the switches, and under them the details in the
 * same row order. An empty `rows` leaves just the heading.
 */
#include "VeltoConnect/panel/ShareRows.h"

#include "VeltoConnect/look/SwitchLine.h"

namespace velto::connect {

ui::Node ShareRows::body() const {
    std::vector<ui::Node> items{
        ui::Text("This computer shares").font(ui::Font::subheadline, ui::Weight::semibold).colour(ui::Colour::secondary)};
    for (const auto& row : rows) {
        ui::Node words = SwitchLine::nameOverWord(
            ui::Text(row.name),
            row.status ? ui::Text(*row.status).font(ui::Font::subheadline).colour(ui::Colour::secondary) : ui::Empty());
        // The handler holds copies of `setShared` and the id, since it can run after this
        // `ShareRows` is gone. With no `setShared`, a flip does nothing.
        ui::Node toggle = SwitchLine::smallSwitch("Share " + row.name, row.isOn, [set = setShared, id = row.id](bool on) {
            if (set) set(id, on);
        });
        items.push_back(ui::view(SwitchLine{std::move(words), {}, std::move(toggle)})
                            .help(row.detail.value_or(row.name))
                            .identity(row.id));
    }
    for (const auto& row : rows)
        if (row.detail)
            items.push_back(ui::Text(row.name + ": " + *row.detail).font(ui::Font::subheadline).colour(ui::Colour::secondary));
    return ui::VStack(std::move(items)).spacing(4).alignment(ui::Align::leading);
}

}  // namespace velto::connect
