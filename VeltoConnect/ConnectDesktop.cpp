/*
 * Reads test switches from an environment by exact match, so a missing variable, "true" or "01"
 * all count as off.
 */
#include "VeltoConnect/ConnectDesktop.h"

namespace velto::connect {

bool switchOn(const platform::Environment& env, const char* name) {
    auto it = env.find(name);
    return it != env.end() && it->second == "1";
}

bool ConnectDesktop::testDesktopIn(const platform::Environment& env) { return switchOn(env, "VELTO_BOT_DESKTOP"); }

bool ConnectDesktop::testDesktop() {
    static const bool on = testDesktopIn(platform::processEnvironment());
    return on;
}

}  // namespace velto::connect
