/*
 * Lays out a line from its name, a spacer, the extra items and an optional switch, in that order,
 * so the switch ends the line.
 */
#include "VeltoConnect/look/SwitchLine.h"

namespace velto::connect {

ui::Node SwitchLine::body() const {
    std::vector<ui::Node> items{name, ui::Spacer(room)};
    items.insert(items.end(), beside.begin(), beside.end());
    // Without a switch, the last item of `beside` ends the line.
    if (toggle) items.push_back(*toggle);
    return ui::HStack(std::move(items)).spacing(8).frame(ui::Frame{.minHeight = 28});
}

// The label is hidden from sight but still passed on, as it is what names the switch to
// accessibility.
ui::Node SwitchLine::smallSwitch(std::string label, bool isOn, std::function<void(bool)> flip) {
    return ui::Toggle(std::move(label), isOn, std::move(flip))
        .labelsHidden()
        .toggleStyle(ui::ToggleStyle::switchStyle)
        .controlSize(ui::ControlSize::small)
        .tint(ui::Colour::accent);
}

ui::Node SwitchLine::nameOverWord(ui::Node name, ui::Node word) {
    return ui::VStack({std::move(name), std::move(word)}).spacing(0).alignment(ui::Align::leading);
}

}  // namespace velto::connect
