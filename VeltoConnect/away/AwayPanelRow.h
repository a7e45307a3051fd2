#pragma once
// The panel's "Away from home" block: which way the phone uses away from home and whether it works, with
// a button that opens the "Away from home" window.

#include <string>

#include "Platform/ui/Node.h"
#include "Platform/ui/ViewState.h"

namespace velto::connect {

class AwayModel;

struct AwayPanelRow {
    static constexpr std::string_view viewName = "AwayPanelRow";

    AwayModel* model = nullptr;

    // The row's second line.
    std::string stateWord() const;
    // Opens the away window in place of the launch's other windows, or, before the app shell has its
    // window actions, asks for the panel once it has.
    void openAway() const;

    ui::Node body(ui::ViewState& state) const;
};

}  // namespace velto::connect
