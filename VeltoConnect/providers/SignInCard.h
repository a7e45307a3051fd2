#pragma once
// The card under a provider while it signs in inside the application: the sign-in page to open, the
// device code to enter there or a field for the code the page shows, and a way out (cancel, or Terminal).
// It shows no errors: when the run ends the card goes, and the provider's row tells how it went.

#include <functional>
#include <optional>
#include <string>

#include "Platform/dispatch/Clock.h"
#include "Platform/ui/Node.h"
#include "Platform/ui/ViewState.h"
#include "Platform/workspace/Clipboard.h"
#include "Platform/workspace/Workspace.h"
#include "VeltoConnect/providers/SetupStep.h"
#include "VeltoConnect/providers/SignInSessions.h"

namespace velto::connect {

struct SignInActions {
    std::function<void(const std::string& bot)> cancel;
    std::function<void(const SetupStep& step, const std::string& bot)> useTerminal;
    std::function<bool(const std::string& code, const std::string& bot)> submit;
};

struct SignInCard {
    static constexpr std::string_view viewName = "SignInCard";

    SignInSession session;
    std::optional<SetupStep> step;
    SignInActions actions;
    platform::Workspace* workspace = nullptr;
    platform::Clipboard* clipboard = nullptr;
    platform::Clock* clock = nullptr;

    ui::Node body(ui::ViewState& state) const;
};

// "One-time code " and the code's characters one by one, so it is read out that way.
std::string spokenCode(const std::string& code);

}  // namespace velto::connect
