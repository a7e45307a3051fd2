#pragma once
// The first run, shown in the panel in place of its main body: finding the providers (or setting Velto
// up here), adding this Mac to the user's Velto, access from away, and launch at login.

#include <filesystem>
#include <functional>

#include "Platform/ui/Node.h"
#include "VeltoConnect/home/HomeSetup.h"
#include "VeltoConnect/panel/ConnectSetupViews.h"
#include "VeltoConnect/panel/Panel.h"
#include "VeltoConnect/providers/FirstRunStep.h"

namespace velto::connect {

enum class PairState { hubHere, typeCode, asking, added };

struct FirstRunBody {
    static constexpr std::string_view viewName = "FirstRunBody";

    FirstRunStep step = FirstRunStep::scan;
    Panel panel;
    HomeSetup* home = nullptr;
    // The connect folder, whose "state.json" tells whether a hub is known.
    std::filesystem::path folder;
    LaunchBlock launch;
    // Goes on to the next step; "Not now" hides the first run.
    std::function<void()> stepForward;
    std::function<void()> notNow;
    // The screens of other parts that the steps show.
    std::function<ui::Node()> providersScreen;
    std::function<ui::Node()> awayStep;
    std::function<ui::Node()> joinCode;

    PairState pairState() const;
    bool showsSetupChoices() const;
    ui::Node body() const;
};

}  // namespace velto::connect
