#pragma once

#include <string_view>

namespace velto::kit {

// Every hub key begins with these three characters; shared with the hub.
inline constexpr std::string_view hubKeyPrefix = "vk_";

}  // namespace velto::kit
