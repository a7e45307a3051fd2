/*
 * Makes the logger on the first call and returns that same one afterwards, so the bundle is read
 * once.
 */
#include "VeltoConnect/log/AppLog.h"

#include "Platform/foundation/BundleFacts.h"

namespace velto::connect {

const platform::Logger& appLog() {
    static const platform::Logger log = [] {
        auto id = platform::BundleFacts::at(platform::mainBundlePath()).identifier();
        // An empty identifier counts as none.
        return platform::Logger(id && !id->empty() ? *id : "Velto Connect", "login");
    }();
    return log;
}

}  // namespace velto::connect
