#pragma once
// A hub the user joined elsewhere, followed only outside an extension: its address from the settings and
// its key from the secret store.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/net/Url.h"

namespace velto::widgets {

struct SavedHubState {
    enum class Kind { saved, broken, unread, none };

    Kind kind = Kind::none;
    std::optional<platform::Url> address;  // all but none
    std::string key;                       // saved
    std::string why;                       // broken
    std::string detail;                    // broken

    static SavedHubState saved(platform::Url address, std::string key);
    static SavedHubState broken(platform::Url address);
    static SavedHubState unread(platform::Url address);
    static SavedHubState none() { return {}; }

    bool operator==(const SavedHubState&) const = default;
};

// The origin of a "hubAddress" setting: trimmed, http or https with a host, IPv6 hosts in brackets, the
// port kept, path, query and fragment dropped; none unless the result has a hub origin's shape.
std::optional<platform::Url> savedHubOrigin(std::string_view setting);

}  // namespace velto::widgets
