#pragma once
// The plan-limit rows of the panel: per provider account its problem, one bar per usage window, and a
// note, as the usage file's words give them.

#include <vector>

#include "Platform/ui/Node.h"
#include "VeltoConnect/panel/UsageRows.h"

namespace velto::connect {

struct LimitBar {
    static constexpr std::string_view viewName = "LimitBar";
    LimitLine line;
    ui::Node body() const;
};

struct LimitsRows {
    static constexpr std::string_view viewName = "LimitsRows";
    std::vector<UsageRow> rows;
    ui::Node body() const;
};

}  // namespace velto::connect
