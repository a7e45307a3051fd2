#include "VeltoKit/chat/ChatEngineTypes.h"

namespace velto::kit {

HubFit hubFit(const std::optional<HubHello>& hello, std::int64_t appProtocol) {
    if (!hello) return HubFit::olderHub;
    if (appProtocol < hello->minAppProtocol) return HubFit::updateNeeded;
    if (hello->hubProtocol < 2) return HubFit::olderHub;
    return HubFit::fits;
}

std::string_view title(HubTrouble trouble) {
    switch (trouble) {
        case HubTrouble::updateNeeded: return "Update this app";
        case HubTrouble::keyTurnedOff: return "Your Velto turned this app off";
        case HubTrouble::lost: return "Can't reach Velto";
        case HubTrouble::notJoined: return "Not connected to a Velto yet";
    }
    return {};
}

}  // namespace velto::kit
