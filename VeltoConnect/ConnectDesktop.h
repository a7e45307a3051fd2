#pragma once
// The test desktop: a run with VELTO_BOT_DESKTOP=1, where the test switches of the panel act.

#include "Platform/foundation/Environment.h"

namespace velto::connect {

struct ConnectDesktop {
    // Read from this process's environment once, on first use.
    static bool testDesktop();
    static bool testDesktopIn(const platform::Environment& env);
};

// Whether `name` is exactly "1" in `env`.
bool switchOn(const platform::Environment& env, const char* name);

}  // namespace velto::connect
