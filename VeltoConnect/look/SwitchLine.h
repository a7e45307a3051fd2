#pragma once
// A line that ends in a small switch: what the switch is for (a name, over its word when it has one),
// room, anything that goes beside the switch, then the switch. Also the small switch alone, for lines
// laid out their own way.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ui/Node.h"

namespace velto::connect {

struct SwitchLine {
    static constexpr std::string_view viewName = "SwitchLine";

    ui::Node name = ui::Empty();
    // Between the room and the switch (a details button).
    std::vector<ui::Node> beside;
    // Made by `smallSwitch`; none for a line that has no switch.
    std::optional<ui::Node> toggle;
    // The least room between the name and what follows it.
    float room = 6;

    ui::Node body() const;

    // The switch of the panel's lines: small, in the accent colour, its label spoken but not shown.
    static ui::Node smallSwitch(std::string label, bool isOn, std::function<void(bool)> flip);
    // A name over its word, flush left; `ui::Empty()` for no word.
    static ui::Node nameOverWord(ui::Node name, ui::Node word);
};

}  // namespace velto::connect
