#pragma once
// What the views of a room reach past their model for: the main loop and clock of their waits, the
// workspace and clipboard they open and copy with, and the process environment of the test switches.

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/Environment.h"
#include "Platform/workspace/Clipboard.h"
#include "Platform/workspace/Workspace.h"

namespace velto::connect {

struct ViewServices {
    platform::MainLoop& loop;
    platform::Clock& clock;
    platform::Workspace& workspace;
    platform::Clipboard& clipboard;
    const platform::Environment& environment;
    // A run on the test desktop, where the test switches act.
    bool botDesktop = false;
};

}  // namespace velto::connect
