#pragma once

#include <string_view>

namespace velto::kit {

// Every hub key begins with these three characters; shared with the hub.
inline constexpr std::string_view hubKeyPrefix = "vk_";

}  // namespace velto::kit

namespace velto::kit {

// Sent as the bearer in place of a key by a device claiming its first one; shared with the hub.
inline constexpr std::string_view claimBearerWord = "pairing";

}  // namespace velto::kit
