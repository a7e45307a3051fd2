#pragma once
// The one reader of a hub address from text (a setting, a built-in default): trimmed at both ends of the
// white space its caller names, then an http or https URL with a host, or none.

#include <optional>
#include <string_view>

#include "Platform/net/Url.h"

namespace velto::kit {

enum class AddressTrim {
    spacesAndTabs,  // what a built-in address is trimmed of
    whiteSpace,     // the platform's white space and line breaks (Platform/foundation/Utf8.h)
};

std::optional<platform::Url> hubAddress(std::string_view text, AddressTrim trim);

// A built-in hub address: none gives none; trimmed of spaces and tabs.
std::optional<platform::Url> builtInAddress(std::optional<std::string_view> text);

}  // namespace velto::kit
