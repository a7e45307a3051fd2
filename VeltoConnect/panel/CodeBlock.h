#pragma once
// The pairing code this computer waits to have approved, with its copy button and expiry words; while
// no valid code is at hand, a row that says a new one is on its way.

#include <string>

#include "Platform/ui/Node.h"
#include "Platform/ui/ViewState.h"
#include "VeltoConnect/panel/CodeToApprove.h"

namespace velto::connect {

struct CodeBlock {
    static constexpr std::string_view viewName = "CodeBlock";

    CodeToApprove code;

    ui::Node body(ui::ViewState& state) const;
    // The copy button's action.
    static void copy(const ui::ViewState& state, const std::string& code);
};

}  // namespace velto::connect
