#pragma once
// The panel's foot: "Check for updates…", which answers in an alert, and "Quit".

#include <functional>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/ui/Node.h"
#include "VeltoConnect/home/HomeSetup.h"
#include "VeltoConnect/updates/ConnectUpdates.h"
#include "VeltoKit/updater/UpdateCheckAlert.h"

namespace velto::connect {

struct Footer {
    static constexpr std::string_view viewName = "Footer";

    ConnectUpdates* updates = nullptr;
    HomeSetup* home = nullptr;
    platform::MainLoop* loop = nullptr;
    platform::Clock* clock = nullptr;
    // Shows the check's alert; the window host gives it.
    kit::UpdateCheckAlert::Show present;
    std::function<void()> quit;
    // An alert still waits for its answer: brought forward, and true; a check then starts nothing.
    std::function<bool()> alertShown;

    ui::Node body() const;
};

}  // namespace velto::connect
