#pragma once
// "This computer shares": one switch per feature the agents offer from this computer, then the details of
// the rows that have them. A switch holds no value of its own: it shows what the next read brings back.

#include <functional>
#include <string>
#include <vector>

#include "Platform/ui/Node.h"
#include "VeltoConnect/panel/SwitchRow.h"

namespace velto::connect {

struct ShareRows {
    static constexpr std::string_view viewName = "ShareRows";

    std::vector<SwitchRow> rows;
    // The model's change of a share: the row's id and the switch's new value.
    std::function<void(const std::string& id, bool on)> setShared;

    ui::Node body() const;
};

}  // namespace velto::connect
