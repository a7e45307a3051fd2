#pragma once
// A titled section under a divider: the title row with something at its right end, then the body.

#include <string>

#include "Platform/ui/Node.h"

namespace velto::connect {

struct Block {
    static constexpr std::string_view viewName = "Block";

    std::string label;
    // `ui::Empty()` when there is nothing to show at the right of the title.
    ui::Node trailing = ui::Empty();
    ui::Node content = ui::Empty();

    ui::Node body() const;
};

}  // namespace velto::connect
