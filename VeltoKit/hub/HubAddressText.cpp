/*
 * Turns text into a hub address by trimming, parsing and then checking it. `builtInAddress` only
 * fixes the trim and hands over to `hubAddress`, so both obey one rule.
 */
#include "VeltoKit/hub/HubAddressText.h"

#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"

namespace velto::kit {

std::optional<platform::Url> hubAddress(std::string_view text, AddressTrim trim) {
    auto trimmed = trim == AddressTrim::spacesAndTabs ? platform::trimSpacesAndTabs(text) : platform::trimWhitespace(text);
    auto url = platform::Url::parse(trimmed);
    if (!url || (url->scheme() != "http" && url->scheme() != "https") || url->host().empty()) return std::nullopt;
    return url;
}

std::optional<platform::Url> builtInAddress(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    return hubAddress(*text, AddressTrim::spacesAndTabs);
}

}  // namespace velto::kit
