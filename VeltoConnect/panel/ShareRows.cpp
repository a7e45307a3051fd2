#include "VeltoConnect/panel/ShareRows.h"

namespace velto::connect {

ui::Node ShareRows::body() const {
    std::vector<ui::Node> items{
        ui::Text("This computer shares").font(ui::Font::subheadline, ui::Weight::semibold).colour(ui::Colour::secondary)};
    for (const auto& row : rows) {
        ui::Node words = ui::VStack({ui::Text(row.name),
                                     row.status ? ui::Text(*row.status).font(ui::Font::subheadline).colour(ui::Colour::secondary)
                                                : ui::Empty()})
                             .spacing(0)
                             .alignment(ui::Align::leading);
        ui::Node toggle = ui::Toggle("Share " + row.name, row.isOn,
                                     [set = setShared, id = row.id](bool on) {
                                         if (set) set(id, on);
                                     })
                              .labelsHidden()
                              .toggleStyle(ui::ToggleStyle::switchStyle)
                              .controlSize(ui::ControlSize::small)
                              .tint(ui::Colour::accent);
        items.push_back(ui::HStack({std::move(words), ui::Spacer(6), std::move(toggle)})
                            .spacing(8)
                            .frame(ui::Frame{.minHeight = 28})
                            .help(row.detail.value_or(row.name))
                            .identity(row.id));
    }
    for (const auto& row : rows)
        if (row.detail)
            items.push_back(ui::Text(row.name + ": " + *row.detail).font(ui::Font::subheadline).colour(ui::Colour::secondary));
    return ui::VStack(std::move(items)).spacing(4).alignment(ui::Align::leading);
}

}  // namespace velto::connect
