#pragma once
// The application's icon: the filled house of the menu-bar mark, white on a tile of the accent colour.

#include <string_view>

#include "Platform/ui/Node.h"

namespace velto::connect {

struct AppIcon {
    static constexpr std::string_view viewName = "AppIcon";
    // The menu-bar mark's filled house, which the icon shares.
    static constexpr std::string_view symbol = "house.fill";

    // Points a side.
    float size = 72;

    ui::Node body() const;
};

}  // namespace velto::connect
