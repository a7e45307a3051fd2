/*
 * Makes the states a joined hub can be in and turns its address setting into a bare origin. A
 * broken state carries ready text for the user, while the others leave `why` and `detail` empty.
 */
#include "VeltoMacWidgets/SavedHub.h"

#include "VeltoKit/hub/HubAddressText.h"
#include "VeltoKit/discovery/HubKeyShape.h"

namespace velto::widgets {

SavedHubState SavedHubState::saved(platform::Url address, std::string key) {
    return SavedHubState{Kind::saved, std::move(address), std::move(key), {}, {}};
}

SavedHubState SavedHubState::broken(platform::Url address) {
    // Taken before `address` is moved from; without a host the whole address text names the hub.
    std::string host = address.host().empty() ? address.text() : address.host();
    return SavedHubState{Kind::broken, std::move(address), {},
                         "Velto can't sign in to " + host + " on this computer anymore, so join it again or use the Velto on this computer.",
                         "Velto is set to use " + host + ", but its key isn't in your keyring."};
}

SavedHubState SavedHubState::unread(platform::Url address) {
    return SavedHubState{Kind::unread, std::move(address), {}, {}, {}};
}

std::optional<platform::Url> savedHubOrigin(std::string_view setting) {
    auto url = kit::hubAddress(setting, kit::AddressTrim::whiteSpace);
    if (!url) return std::nullopt;
    std::string host = url->host();
    // A bare ::1 becomes [::1], or its colons would run into the port's.
    if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
    std::string origin = url->scheme() + "://" + host;
    if (url->port()) origin += ":" + std::to_string(*url->port());
    if (!kit::HubKeyShape::isOrigin(origin)) return std::nullopt;
    return platform::Url::parse(origin);
}

}  // namespace velto::widgets
