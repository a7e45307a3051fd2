#pragma once
// The views that offer to put the hub on this computer and show how that went: the welcome page, the
// set-up choices, the notice to move the application first, and the result of the last run.

#include <functional>
#include <optional>
#include <string>

#include "Platform/ui/Node.h"
#include "Platform/workspace/Workspace.h"
#include "VeltoConnect/home/HomeSetup.h"

namespace velto::connect {

// The last run's words, with "Check this computer" after a failure.
struct ResultLine {
    static constexpr std::string_view viewName = "ResultLine";
    HomeSetup* home = nullptr;
    bool centered = false;
    // Velto's background jobs don't run here: a refusal never says that Velto is running.
    bool jobsDown = false;
    ui::Node body() const;
};

struct MoveToApplications {
    static constexpr std::string_view viewName = "MoveToApplications";
    bool centered = false;
    platform::Workspace* workspace = &platform::Workspace::shared();
    // The folder to move it into, and the home folder its name is shortened against.
    std::filesystem::path folder = "/Applications";
    std::string home;
    ui::Node body(ui::ViewState& state) const;
};

struct SetupChoices {
    static constexpr std::string_view viewName = "SetupChoices";
    HomeSetup* home = nullptr;
    bool centered = false;
    platform::Workspace* workspace = &platform::Workspace::shared();
    ui::Node body() const;
};

// The panel's view of a running run and of a check's outcome.
struct SetupResultBlock {
    static constexpr std::string_view viewName = "SetupResultBlock";
    HomeSetup* home = nullptr;
    bool jobsDown = false;
    ui::Node body() const;
};

// A first-run step's line after a failed run.
struct HostingBlock {
    static constexpr std::string_view viewName = "HostingBlock";
    HomeSetup* home = nullptr;
    ui::Node body() const;
};

struct WelcomeView {
    static constexpr std::string_view viewName = "WelcomeView";
    HomeSetup* home = nullptr;
    std::function<void()> dismiss;
    platform::Workspace* workspace = &platform::Workspace::shared();
    // A tray shows the menu-bar item; without one the page promises no item to come back to.
    bool tray = true;
    // Why Velto's background jobs can't run on this desktop, if they can't: the page then never says it runs.
    std::optional<std::string> jobsTrouble = std::nullopt;
    // The window's title: the page's own.
    std::string title() const;
    ui::Node body() const;
};

}  // namespace velto::connect
