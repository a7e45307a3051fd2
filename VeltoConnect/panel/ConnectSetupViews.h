#pragma once
// The first run's small views and those a provider line embeds: the launch-at-login block, a provider's
// test list, and the copy buttons for a step's command and for a problem told to an AI assistant.

#include <functional>
#include <optional>
#include <string>

#include "Platform/ui/Node.h"
#include "Platform/ui/ViewState.h"
#include "Platform/workspace/Workspace.h"
#include "VeltoConnect/agents/DesktopCan.h"
#include "VeltoConnect/agents/LaunchAtLogin.h"
#include "VeltoConnect/connect/ConnectState.h"
#include "VeltoKit/problems/PlainProblem.h"

namespace velto::connect {

struct LaunchBlock {
    static constexpr std::string_view viewName = "LaunchBlock";

    LaunchAtLogin launch = LaunchAtLogin::off;
    bool launchFailed = false;
    bool loginNeedsApplications = false;
    std::optional<std::string> jobsTrouble;
    std::function<void(bool on)> setLaunchAtLogin;
    platform::Workspace* workspace = &platform::Workspace::shared();
    DesktopCan desktop = {};

    ui::Node body() const;
};

struct TestList {
    static constexpr std::string_view viewName = "TestList";
    ConnectState::Test test;
    std::string name;
    ui::Node body() const;
};

// Copies a step's command.
struct CopyButton {
    static constexpr std::string_view viewName = "CopyButton";
    std::string command;
    std::string name;
    ui::Node body(ui::ViewState& state) const;
};

// Copies a problem, with where it was seen and its secrets hidden, for an AI assistant.
struct CopyForAIButton {
    static constexpr std::string_view viewName = "CopyForAIButton";
    kit::PlainProblem problem;
    std::string bot;
    ui::Node body(ui::ViewState& state) const;
};

}  // namespace velto::connect
