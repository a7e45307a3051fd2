#pragma once
// The one view every screen shows a problem with: the plain sentence and its action, and behind a
// "Details" toggle the exact technical text, where it happened, and a copy for an AI assistant.

#include <functional>
#include <string_view>
#include <vector>

#include "Platform/foundation/Environment.h"
#include "Platform/ui/Colour.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/Node.h"
#include "Platform/ui/ViewState.h"
#include "VeltoKit/problems/PlainProblem.h"

namespace velto::platform {
class Clock;
class Clipboard;
}  // namespace velto::platform

namespace velto::kit {

struct ProblemView {
    static constexpr std::string_view viewName = "ProblemView";
    // How long the copy button says "Copied".
    static constexpr double copiedFor = 1.5;

    PlainProblem problem;
    ProblemContext context;
    ui::Colour tint;
    ui::Colour quiet;
    ui::Font font;
    std::function<void(ProblemAction)> onAction;
    // Actions whose button also opens the details.
    std::vector<ProblemAction> opensDetails;
    // Whether the toggle and the details exist at all.
    bool showsDetails = true;
    // The details' state before the person touches the toggle.
    bool opensAtFirst = false;
    // Times the "Copied" word; must outlive the view's state.
    platform::Clock* clock = nullptr;
    // The general pasteboard unless one is given.
    platform::Clipboard* clipboard = nullptr;

    // The details start open when asked, or when the environment has VELTO_DETAILS_OPEN set to "1".
    ProblemView(PlainProblem problem, ProblemContext context, ui::Colour tint, ui::Colour quiet, ui::Font font,
                bool startsOpen, std::vector<ProblemAction> opensDetails, bool details,
                std::function<void(ProblemAction)> onAction, platform::Clock& clock,
                const platform::Environment& environment = platform::processEnvironment(),
                platform::Clipboard* clipboard = nullptr);

    ui::Node body(ui::ViewState& state) const;
};

}  // namespace velto::kit
