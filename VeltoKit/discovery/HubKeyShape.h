#pragma once
// Shape checks of a hub key and of a hub origin read from outside (a file, a link, a hub's answer).

#include <string_view>

namespace velto::kit {

struct HubKeyShape {
    // The key prefix, then 1 to 509 ASCII letters, digits, "_" or "-".
    static bool isKey(std::string_view text);
    // An http(s) origin of at most 300 characters: scheme, host and port only, no trailing slash.
    static bool isOrigin(std::string_view text);
};

}  // namespace velto::kit
