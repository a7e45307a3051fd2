/*
 * Judges whether the app and a hub fit together by protocol number, and supplies the title and
 * detail text for each trouble. The functions keep no state.
 */
#include "VeltoKit/chat/ChatEngineTypes.h"

#include "VeltoKit/connection/NotConnectedYet.h"
#include "VeltoKit/hub/HubHello.h"

namespace velto::kit {

// Never returns unknown. With app protocol 2, a minimum of 3 and hub protocol 1, both checks would
// apply, and the first one answers updateNeeded.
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
    // Reached only by a value outside the enum; the title is then empty.
    return {};
}

std::string detailOf(HubTrouble trouble, InstallWay installedBy) {
    switch (trouble) {
        case HubTrouble::updateNeeded: return std::string(installedBy.updateSentence());
        case HubTrouble::keyTurnedOff: return NotConnectedYet::turnedOffDetailMac();
        case HubTrouble::lost: return "Showing what Velto last sent. It keeps trying and reconnects by itself.";
        case HubTrouble::notJoined: return "Chat with your bots, follow their work, and answer their requests.";
    }
    return {};
}

}  // namespace velto::kit
